#pragma once
// The critical-error hook (the handler behind interrupt 24h). DOS calls it when a device
// fails during a call, for instance a drive without a disk; the handler answers ignore,
// retry, abort or fail. Here a drive mapped to a missing host directory is "not ready":
// the host layer reports DosError::not_ready, and the stand-in's calls pass that through
// critical_error() before giving the caller its result.
//
// The default handler does what DOS's own does on a console that cannot be asked: it writes
// "Not ready reading drive X" and "Abort, Retry, Fail?" to standard error and answers fail.
// A program that wants no prompt installs its own handler for the length of its calls.

#include <functional>

#include "platform/dos_error.h"

namespace vx::dos {

enum class CriticalAction { ignore = 0, retry = 1, abort = 2, fail = 3 };

struct CriticalErrorInfo {
  char drive = 0;          // 'A'..'Z', 0 when not a drive
  DosError error = DosError::not_ready;
};

using CriticalErrorHandler = std::function<CriticalAction(const CriticalErrorInfo&)>;

// Installs a handler (an empty one puts the default back) and returns the previous one.
CriticalErrorHandler set_critical_error_handler(CriticalErrorHandler handler);

// Called by the stand-in when a call met a device failure. Returns the handler's answer;
// abort ends the process with exit status 3 at once, as DOS aborts a program.
CriticalAction critical_error(const CriticalErrorInfo& info);

// Runs `call` (returning DosError) and, while it fails with not_ready, asks the handler:
// retry runs it again, ignore and fail give the error back to the caller.
template <typename Call>
DosError with_critical_check(char drive, Call&& call) {
  for (;;) {
    DosError e = call();
    if (e != DosError::not_ready) return e;
    if (critical_error(CriticalErrorInfo{drive, e}) != CriticalAction::retry) return e;
  }
}

// Installs a handler for its lifetime and puts the previous one back.
class CriticalErrorScope {
 public:
  explicit CriticalErrorScope(CriticalErrorHandler handler)
      : previous_(set_critical_error_handler(std::move(handler))) {}
  ~CriticalErrorScope() { set_critical_error_handler(std::move(previous_)); }
  CriticalErrorScope(const CriticalErrorScope&) = delete;
  CriticalErrorScope& operator=(const CriticalErrorScope&) = delete;

 private:
  CriticalErrorHandler previous_;
};

}  // namespace vx::dos
