// The console a program gets: the terminal when standard output is one it can draw on,
// headless otherwise, or (for a person typing keys) a refusal that says why.
#include <string>

#include "platform/console/headless_console.h"
#include "platform/console/terminal_console.h"
#include "platform/host_calls.h"

namespace vx {
namespace {

// Types tried, in order, for a TERM that the terminal descriptions do not hold. Nearly every
// terminal in use follows xterm; vt100's subset is what the rest understand, and every
// installation of the terminal descriptions has it.
constexpr const char* kFallbackTypes[] = {"xterm-256color", "vt100"};

constexpr const char* kRemedy =
    "\nSet TERM to the terminal's type (for example TERM=xterm-256color) and start it again.";

// The terminal console for TERM or a fallback, or null with the reason in `why`.
std::unique_ptr<Console> terminal_console(KeySource keys, std::string& why) {
  const char* term = host().getenv("TERM");
  if (term == nullptr || *term == '\0') {
    why = "TERM is not set: the type of the terminal is not known.";
    return nullptr;
  }
  const std::string name = std::string("TERM=") + term;
  auto console = std::make_unique<TerminalConsole>(0, 1, term, keys);
  if (console->ok()) return console;
  switch (console->failure()) {
    case TerminalFailure::unknown_type:
      for (const char* fallback : kFallbackTypes) {
        console = std::make_unique<TerminalConsole>(0, 1, fallback, keys);
        if (console->ok()) return console;
      }
      why = name + " is not in this system's terminal descriptions, nor is xterm-256color or"
                   " vt100.";
      return nullptr;
    case TerminalFailure::cannot_address_cursor:
      why = name + " is a terminal that cannot place the cursor.";
      return nullptr;
    default:
      why = "the terminal (" + name + ") could not be set up.";
      return nullptr;
  }
}

}  // namespace

std::unique_ptr<Console> open_console(ConsoleUse use, std::string* refusal) {
  if (refusal != nullptr) refusal->clear();
  const bool keys_typed = host().isatty(0) == 1;
  const bool refuse = use == ConsoleUse::interactive && keys_typed;
  std::string why;
  if (host().isatty(1) == 1) {
    // Keys typed on the terminal are decoded; keys redirected from a file are DOS key bytes,
    // as the headless console takes them.
    const KeySource keys = keys_typed ? KeySource::terminal : KeySource::dos_bytes;
    if (auto terminal = terminal_console(keys, why)) return terminal;
    why += kRemedy;
  } else {
    why = "the keys come from a terminal, but the screen does not go to one.\nRun it with"
          " its output on the terminal, or give it its keys from a file or a pipe.";
  }
  if (refuse) {
    if (refusal != nullptr) *refusal = why;
    return nullptr;
  }
  return std::make_unique<HeadlessConsole>(0, 1);
}

}  // namespace vx
