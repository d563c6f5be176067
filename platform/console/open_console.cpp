// The console a program gets: the terminal when standard output is one, headless otherwise.
#include "platform/console/headless_console.h"
#include "platform/console/terminal_console.h"
#include "platform/host_calls.h"

namespace vx {

std::unique_ptr<Console> open_console() {
  if (host().isatty(1) == 1) {
    // Keys typed on the terminal are decoded; keys redirected from a file are DOS key bytes,
    // as the headless console takes them.
    const KeySource keys = host().isatty(0) == 1 ? KeySource::terminal : KeySource::dos_bytes;
    auto terminal = std::make_unique<TerminalConsole>(0, 1, nullptr, keys);
    if (terminal->ok()) return terminal;
  }
  return std::make_unique<HeadlessConsole>(0, 1);
}

}  // namespace vx
