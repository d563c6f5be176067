#pragma once
// A conio-like text console over an 80 x 25 cell screen, as DOS programs drive the PC screen.
//
// Coordinates are 1-based, columns 1..80 and rows 1..25. Output goes to the current window
// (initially the whole screen): text is written at the cursor in the current colours and
// advances it; at the window's right edge it wraps to the start of the next row, and below the
// window's last row the window scrolls up one row (the new row cleared to the current
// background). As on the PC, the wrap happens as soon as the last column is written: a full
// row followed by "\r" leaves the cursor at the start of the next row, and writing the
// window's bottom right cell scrolls the window at once. "\r" moves the cursor to the window's left edge, "\n" one row down (no carriage
// return), "\b" one column left (never past the left edge), "\a" is ignored. Every other byte
// is a code page 437 character and is drawn.
//
// Keys arrive as DOS delivers them: get_key() returns a byte, or 0 followed (at the next call)
// by the scan code of an extended key (0x48 up, 0x50 down, 0x4B left, 0x4D right, 0x49 PgUp,
// 0x51 PgDn, 0x47 Home, 0x4F End, 0x52 Ins, 0x53 Del, 0x3B F1, 0x0F Shift-Tab, Alt-letters
// 0x10..0x32: Alt-W 0x11, Alt-I 0x17, Alt-D 0x20). It returns kEndOfInput when no key can
// ever come (headless input at its end). Ctrl-C (the byte 3) and Ctrl-Break (0 then 0, as the
// PC keyboard buffer holds it) are never delivered: as DOS's break does, either ends the
// input, so get_key() returns kEndOfInput from then on and break_pressed() is true.
//
// Backends differ only in how the cells reach a person and where keys come from:
//   memory   (tests): scripted keys, cells read directly;
//   headless (standard output not a terminal, headless_console.h): keys are raw DOS key bytes
//            from standard input, and finish() writes the final screen to standard output as
//            UTF-8 text;
//   terminal (standard output a terminal, terminal_console.h): ncursesw, keys decoded from the
//            terminal by KeyDecoder (key_decoder.h).
// The conio calls never fail: out-of-range arguments are ignored or clipped as stated per call.
// docs/console.md describes the screen text and key bytes as a user sees them.

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kEndOfInput = -1;

namespace color {
inline constexpr int black = 0, blue = 1, green = 2, cyan = 3, red = 4, magenta = 5, brown = 6,
                     light_gray = 7, dark_gray = 8, light_blue = 9, light_green = 10,
                     light_cyan = 11, light_red = 12, light_magenta = 13, yellow = 14,
                     white = 15;
}

struct Cell {
  std::uint8_t ch = ' ';      // code page 437
  std::uint8_t fg = 7;        // 0..15
  std::uint8_t bg = 0;        // 0..7
  bool operator==(const Cell&) const = default;
};

// The 80 x 25 cells, 1-based, every cell a light grey blank on black at the start.
class ScreenBuffer {
 public:
  ScreenBuffer();
  // The cell at a column 1..80 and row 1..25. Outside the screen, reading gives a blank cell
  // and writing goes to a scratch cell that is not part of the screen (never past the buffer).
  Cell& at(int column, int row);
  const Cell& at(int column, int row) const;
  static bool on_screen(int column, int row) {
    return column >= 1 && column <= kScreenColumns && row >= 1 && row <= kScreenRows;
  }
  // The characters of a row (columns first..last, clamped to the screen) as UTF-8 text, code
  // page 437 mapped to Unicode; "" for a row outside the screen or an empty range.
  std::string row_text(int row, int first = 1, int last = kScreenColumns) const;
  // The whole screen as the headless backend prints it: each row with trailing blanks cut,
  // trailing empty rows left out, each row ended by "\n".
  std::string text() const;

 private:
  std::vector<Cell> cells_;
  Cell scratch_;
};

// Unicode code point of a code page 437 character (the glyph the PC screen shows: 0x01-0x1F
// and 0x7F are symbols, 0x00 a blank, 0xFF a no-break space), and the UTF-8 form of a CP437
// string.
char32_t cp437_to_unicode(std::uint8_t ch);
std::string cp437_to_utf8(std::string_view text);
// The code page 437 byte whose glyph is the code point (a space for U+0020, never 0x00), or -1
// when code page 437 has no such character.
int unicode_to_cp437(char32_t cp);

enum class CursorShape { hidden, normal, solid };

class Console {
 public:
  virtual ~Console();

  // 80 x 25 colour mode: full-screen window, light grey on black, cursor at 1,1, screen cleared.
  void textmode();
  void set_cursor_type(CursorShape shape);
  CursorShape cursor_type() const { return cursor_shape_; }
  void textcolor(int foreground);       // 0..15
  void textbackground(int background);  // 0..7 (higher values take their low 3 bits)
  int foreground() const { return fg_; }
  int background() const { return bg_; }
  // Sets the window (absolute screen coordinates); an invalid window is ignored, as conio does.
  // The cursor goes to the window's top left.
  void window(int left, int top, int right, int bottom);
  void clrscr();                        // clears the window to the background; cursor to 1,1
  void clreol();                        // clears from the cursor to the window's right edge
  void gotoxy(int x, int y);            // window-relative; ignored outside the window
  int wherex() const;                   // window-relative
  int wherey() const;
  // The cursor in absolute screen coordinates (what a backend shows).
  int cursor_column() const { return cur_x_; }
  int cursor_row() const { return cur_y_; }
  void cputs(std::string_view text);
  int cprintf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void putch(std::uint8_t ch);
  // Saves / restores the cells of a rectangle (absolute coordinates, inclusive), row by row from
  // the top left. false, and nothing read or changed, when the rectangle is empty or not wholly
  // on the screen, or (puttext) when cells does not hold exactly its width x height cells.
  bool gettext(int left, int top, int right, int bottom, std::vector<Cell>& cells) const;
  bool puttext(int left, int top, int right, int bottom, const std::vector<Cell>& cells);

  // Next key byte (see above), or kEndOfInput. Shows pending output first.
  int get_key();
  // A break key (Ctrl-C, Ctrl-Break) ended the input.
  bool break_pressed() const { return break_pressed_; }

  // The cells. Writing them directly (tests do) bypasses the conio calls; the terminal shows
  // such writes at the next refresh.
  const ScreenBuffer& screen() const { return screen_; }
  ScreenBuffer& screen() { return screen_; }

  // Shows what was drawn (terminal); nothing elsewhere. Called by get_key() and finish(), and
  // after every drawing call, as output to the PC screen shows at once.
  virtual void refresh() {}
  // End of the program: the terminal backend gives the terminal back, the headless backend
  // writes the final screen to standard output. Safe to call more than once.
  virtual void finish() {}
  // Around a child program that writes to the same terminal: release_for_child shows what was
  // drawn and hands the terminal over in its normal mode; resume_after_child takes it back
  // and, since the child may have written anywhere, draws every cell again at the next
  // refresh. Nothing elsewhere. Calls that do not pair up are ignored.
  virtual void release_for_child() {}
  virtual void resume_after_child() {}

 protected:
  Console();
  // One raw key byte from the backend, or kEndOfInput.
  virtual int read_key_byte() = 0;
  // Called after each call that changed the cells, the cursor or its shape.
  virtual void changed() {}

 private:
  void advance_line();
  void put_raw(std::uint8_t ch);
  ScreenBuffer screen_;
  int win_left_ = 1, win_top_ = 1, win_right_ = kScreenColumns, win_bottom_ = kScreenRows;
  int cur_x_ = 1, cur_y_ = 1;           // absolute
  int fg_ = color::light_gray, bg_ = color::black;
  CursorShape cursor_shape_ = CursorShape::normal;
  bool break_pressed_ = false;
  bool scan_held_ = false;   // the scan code after a 0 was read ahead (to tell Ctrl-Break)
  int held_scan_ = 0;
};

// Memory backend for tests: keys come from a script; no output anywhere.
class MemoryConsole : public Console {
 public:
  MemoryConsole() = default;
  explicit MemoryConsole(std::string keys) : keys_(std::move(keys)) {}
  void push_keys(std::string_view keys) { keys_.append(keys); }
  bool keys_left() const { return next_ < keys_.size(); }

 protected:
  int read_key_byte() override;

 private:
  std::string keys_;
  std::size_t next_ = 0;
};

// How a program uses its console, which decides what becomes of a terminal that cannot be
// drawn on.
enum class ConsoleUse {
  display,       // output only (the checker): such a terminal gets the headless backend, so a
                 // run never stops for the terminal
  interactive,   // keys typed by a person (the setup): refused when the person would type
                 // on a terminal without seeing the screen
};

// The console for a program, on standard input and output. Standard output a terminal: the
// terminal backend, in the terminal's type from TERM; a TERM that the terminal descriptions
// (terminfo) do not hold (xterm-kitty, foot, wezterm on many systems) is drawn as
// xterm-256color, or as vt100 where that is missing too. The terminal cannot be drawn on when
// TERM is not set, when its type cannot place the cursor (dumb), or when no fallback is held.
// Otherwise, and when standard output is no terminal: the headless backend.
// For ConsoleUse::interactive with standard input a terminal, a terminal that cannot be drawn
// on, or a standard output that is no terminal, is refused instead: the result is null and
// *refusal (when given) says why, naming TERM, in a line, and on a second line what to do.
// The caller owns the console and calls finish() before the program ends.
std::unique_ptr<Console> open_console(ConsoleUse use = ConsoleUse::display,
                                      std::string* refusal = nullptr);

}  // namespace vx
