// Headless console: keys from a byte stream, the final screen as text.
#include "platform/console/headless_console.h"

#include <cerrno>

#include "platform/host_calls.h"

namespace vx {

HeadlessConsole::~HeadlessConsole() { finish(); }

int HeadlessConsole::read_key_byte() {
  if (at_end_) return kEndOfInput;
  unsigned char byte = 0;
  for (;;) {
    const ssize_t n = host().read(input_fd_, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && errno == EINTR) continue;
    at_end_ = true;
    return kEndOfInput;
  }
}

void HeadlessConsole::finish() {
  if (finished_) return;
  finished_ = true;
  const std::string text = screen().text();
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = host().write(output_fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere left to show it; a console reports no errors
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace vx
