#pragma once
// Names from outside the board (an upload's own name, the members of its ZIP archives, the
// files a dearchiver extracted) as the log and the screen show them: every byte from 0x00 to
// 0x1F and 0x7F becomes "?". A name can then neither end a log entry early (a member named
// "B.TXT\r\nPassed" would forge a line of its own), nor move the cursor off its row, nor hold
// an escape sequence or a bell that a sysop's terminal obeys when the log is read. Bytes from
// 0x80 up are letters of the DOS code page and keep their values; a name without control
// bytes keeps all its bytes.

#include <string>
#include <string_view>

namespace vx {

std::string printable_name(std::string_view name);
// The same in place, for the bytes of `text` from `from` on.
void make_printable(std::string& text, std::size_t from = 0);

}  // namespace vx
