#pragma once
// The console of a program whose standard output is not a terminal (a pipe, a file, a test).
//
// The screen lives only in memory. Keys are raw DOS key bytes read one at a time from the input
// descriptor (0x00 0x50 is cursor down); at the end of that input, or on a read error, get_key()
// returns kEndOfInput from then on. Reading one byte at a time keeps every byte after the last
// key in the input for whoever reads it next (a child program).
//
// finish() writes the final screen to the output descriptor once, as ScreenBuffer::text() gives
// it (code page 437 as UTF-8, trailing blanks and empty rows cut, every row ended by "\n");
// the destructor calls it, so a program that ends without it still leaves its screen.
// The descriptors are not owned and must stay open while the console lives.

#include "platform/console/console.h"

namespace vx {

class HeadlessConsole : public Console {
 public:
  explicit HeadlessConsole(int input_fd = 0, int output_fd = 1)
      : input_fd_(input_fd), output_fd_(output_fd) {}
  ~HeadlessConsole() override;
  void finish() override;

 protected:
  int read_key_byte() override;

 private:
  int input_fd_;
  int output_fd_;
  bool at_end_ = false;
  bool finished_ = false;
};

}  // namespace vx
