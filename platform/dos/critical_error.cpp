/*
 * Keeps one handler for the whole process in current(), to which critical_error() puts each
 * failure it is given, falling back to default_handler while none is set.
 */
#include "platform/dos/critical_error.h"

#include <string>

#include "platform/dos/dos_machine.h"
#include "platform/host_calls.h"

namespace vx::dos {

namespace {

CriticalAction default_handler(const CriticalErrorInfo& info) {
  std::string text = "\r\nNot ready reading drive ";
  text += info.drive ? info.drive : '?';
  text += "\r\nAbort, Retry, Fail?";
  // Nobody can answer a prompt on a redirected console; failing the call is the safe answer.
  (void)host().write(2, text.data(), text.size());
  return CriticalAction::fail;
}

CriticalErrorHandler& current() {
  static CriticalErrorHandler handler;
  return handler;
}

}  // namespace

CriticalErrorHandler set_critical_error_handler(CriticalErrorHandler handler) {
  // A moved-from std::function holds an unspecified value, so the slot must be assigned right
  // after, even when the new handler is empty.
  CriticalErrorHandler previous = std::move(current());
  current() = std::move(handler);
  return previous;
}

CriticalAction critical_error(const CriticalErrorInfo& info) {
  CriticalAction action = current() ? current()(info) : default_handler(info);
  if (action == CriticalAction::abort) terminate_process(3);
  return action;
}

}  // namespace vx::dos
