#pragma once
// The console of a program whose standard output is a terminal, drawn with ncursesw.
//
// Cells are shown with the code page 437 characters as their Unicode equivalents, in the 16 PC
// colours when the terminal has 16 (and 128 colour pairs), else in 8 with bold standing for
// the bright foregrounds. The cursor follows the console's cursor and shape. Keys are read as
// raw bytes from the input descriptor (ncurses' own key decoding is off) and turned into DOS
// keys by KeyDecoder (KeySource::dos_bytes instead takes them as raw DOS key bytes, as the
// headless console does); the end of the input gives kEndOfInput.
//
// Only one terminal console may exist at a time. finish() (also run by the destructor) gives
// the terminal back in the state it was found and then prints the final screen's text on it,
// so that the last screen stays readable after the program ends, as it does on DOS. A signal
// that ends the program gives the terminal back too (terminal_signals.h), without the text.
// The descriptors are not owned and must stay open while the console lives.
//
// The terminal's size is followed: after every change (and at the start) the whole screen is
// drawn again at the new size. A terminal smaller than 80 x 25 shows, instead of the cells, a
// one-line notice of the size needed; the cells are kept and shown again once it is large
// enough. While it is too small, keys typed on it (KeySource::terminal) are not delivered:
// get_key() waits until the screen can be seen again, and keys typed meanwhile are dropped,
// but for Ctrl-C, which still ends the input. A terminal that cannot tell its size is taken
// as 80 x 25.

#include <array>
#include <cstdio>

#include "platform/console/console.h"
#include "platform/console/key_decoder.h"

struct screen;  // ncurses' SCREEN, kept out of this header with its macros

namespace vx {

// Where the keys come from: the terminal itself (its bytes are decoded), or a file or pipe of
// raw DOS key bytes redirected to the input while the screen is a terminal.
enum class KeySource { terminal, dos_bytes };

// Why a terminal console could not take over the terminal.
enum class TerminalFailure {
  none,
  no_streams,              // the descriptors could not be duplicated or opened as streams
  unknown_type,            // the terminal descriptions (terminfo) have no usable entry for it
  cannot_address_cursor,   // the type is known but cannot place the cursor (dumb, glass tty)
};

class TerminalConsole : public Console {
 public:
  // Takes over the terminal; ok() tells whether that worked, failure() why not (the caller
  // then uses another backend, and the terminal is as it was). term_type null means the TERM
  // environment variable.
  TerminalConsole(int input_fd = 0, int output_fd = 1, const char* term_type = nullptr,
                  KeySource keys = KeySource::terminal);
  ~TerminalConsole() override;
  bool ok() const { return screen_ != nullptr; }
  TerminalFailure failure() const { return failure_; }
  bool has_16_colours() const { return colours16_; }
  // The terminal is smaller than 80 x 25 and shows the notice (as of the last refresh).
  bool too_small() const { return too_small_; }

  void refresh() override;
  void finish() override;
  void release_for_child() override;
  void resume_after_child() override;

 protected:
  int read_key_byte() override;
  void changed() override { refresh(); }

 private:
  short pair_for(int fg, int bg);
  void take_over();
  void follow_size();
  void show_size_notice();
  int next_decoded_key();
  int next_decoded_key_while_small();

  int input_fd_;
  int output_fd_;
  KeySource key_source_;
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
  ::screen* screen_ = nullptr;
  bool colours_ = false;
  bool colours16_ = false;
  bool input_ended_ = false;
  bool finished_ = false;
  bool drawn_once_ = false;
  bool released_ = false;   // a child program has the terminal
  bool size_check_due_ = true;
  bool too_small_ = false;
  bool break_waiting_ = false;   // a Ctrl-C typed while too small, not yet delivered
  int rows_ = kScreenRows, columns_ = kScreenColumns;   // the terminal's size
  TerminalFailure failure_ = TerminalFailure::none;
  ScreenBuffer drawn_;  // what the terminal shows now
  int pair_base_ = 1;
  std::array<bool, 129> pair_ready_{};
  KeyDecoder decoder_;
};

}  // namespace vx
