// The conio operations, shared by every backend: they work on the cell buffer only.
#include "platform/console/console.h"

#include <cstdio>

namespace vx {

Console::Console() = default;
Console::~Console() = default;

void Console::textmode() {
  win_left_ = 1;
  win_top_ = 1;
  win_right_ = kScreenColumns;
  win_bottom_ = kScreenRows;
  fg_ = color::light_gray;
  bg_ = color::black;
  cursor_shape_ = CursorShape::normal;
  clrscr();
}

void Console::set_cursor_type(CursorShape shape) {
  cursor_shape_ = shape;
  changed();
}

// conio keeps the colours in one attribute byte: 4 bits of foreground (the blink bit is not
// a colour and is dropped), 3 bits of background.
void Console::textcolor(int foreground) { fg_ = foreground & 0x0F; }
void Console::textbackground(int background) { bg_ = background & 0x07; }

void Console::window(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > kScreenColumns || bottom > kScreenRows || left > right ||
      top > bottom) {
    return;
  }
  win_left_ = left;
  win_top_ = top;
  win_right_ = right;
  win_bottom_ = bottom;
  cur_x_ = left;
  cur_y_ = top;
  changed();
}

void Console::clrscr() {
  const Cell blank{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
  for (int row = win_top_; row <= win_bottom_; ++row) {
    for (int column = win_left_; column <= win_right_; ++column) screen_.at(column, row) = blank;
  }
  cur_x_ = win_left_;
  cur_y_ = win_top_;
  changed();
}

void Console::clreol() {
  const Cell blank{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
  for (int column = cur_x_; column <= win_right_; ++column) screen_.at(column, cur_y_) = blank;
  changed();
}

void Console::gotoxy(int x, int y) {
  const int column = win_left_ + x - 1;
  const int row = win_top_ + y - 1;
  if (x < 1 || y < 1 || column > win_right_ || row > win_bottom_) return;
  cur_x_ = column;
  cur_y_ = row;
  changed();
}

int Console::wherex() const { return cur_x_ - win_left_ + 1; }
int Console::wherey() const { return cur_y_ - win_top_ + 1; }

void Console::advance_line() {
  if (cur_y_ < win_bottom_) {
    ++cur_y_;
    return;
  }
  // Below the window's last row: the window's rows move up by one and the new last row is
  // blank in the current colours.
  for (int row = win_top_; row < win_bottom_; ++row) {
    for (int column = win_left_; column <= win_right_; ++column) {
      screen_.at(column, row) = screen_.at(column, row + 1);
    }
  }
  const Cell blank{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
  for (int column = win_left_; column <= win_right_; ++column) {
    screen_.at(column, win_bottom_) = blank;
  }
}

void Console::put_raw(std::uint8_t ch) {
  switch (ch) {
    case '\r':
      cur_x_ = win_left_;
      return;
    case '\n':
      advance_line();
      return;
    case '\b':
      if (cur_x_ > win_left_) --cur_x_;
      return;
    case '\a':
      return;
    default:
      break;
  }
  screen_.at(cur_x_, cur_y_) =
      Cell{ch, static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
  // As on the PC, the cursor wraps as soon as the last column is written, so a full row of
  // text followed by "\r" leaves the cursor at the start of the next row.
  if (++cur_x_ > win_right_) {
    cur_x_ = win_left_;
    advance_line();
  }
}

void Console::putch(std::uint8_t ch) {
  put_raw(ch);
  changed();
}

void Console::cputs(std::string_view text) {
  for (char c : text) put_raw(static_cast<std::uint8_t>(c));
  changed();
}

int Console::cprintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    return n;
  }
  std::string text(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  text.resize(static_cast<std::size_t>(n));
  cputs(text);
  return n;
}

namespace {
bool valid_rect(int left, int top, int right, int bottom) {
  return ScreenBuffer::on_screen(left, top) && ScreenBuffer::on_screen(right, bottom) &&
         left <= right && top <= bottom;
}
}  // namespace

bool Console::gettext(int left, int top, int right, int bottom, std::vector<Cell>& cells) const {
  if (!valid_rect(left, top, right, bottom)) return false;
  cells.clear();
  cells.reserve(static_cast<std::size_t>((right - left + 1) * (bottom - top + 1)));
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) cells.push_back(screen_.at(column, row));
  }
  return true;
}

bool Console::puttext(int left, int top, int right, int bottom, const std::vector<Cell>& cells) {
  if (!valid_rect(left, top, right, bottom)) return false;
  if (cells.size() != static_cast<std::size_t>((right - left + 1) * (bottom - top + 1))) {
    return false;
  }
  std::size_t i = 0;
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      Cell c = cells[i++];
      c.fg &= 0x0F;
      c.bg &= 0x07;
      screen_.at(column, row) = c;
    }
  }
  changed();
  return true;
}

int Console::get_key() {
  refresh();
  if (scan_held_) {
    scan_held_ = false;
    return held_scan_;
  }
  if (break_pressed_) return kEndOfInput;
  constexpr int kCtrlC = 3;
  const int key = read_key_byte();
  if (key == kCtrlC) {
    break_pressed_ = true;
    return kEndOfInput;
  }
  if (key != 0) return key;
  // An extended key: its scan code is read now, since 0 then 0 is Ctrl-Break.
  const int scan = read_key_byte();
  if (scan == 0) {
    break_pressed_ = true;
    return kEndOfInput;
  }
  scan_held_ = true;
  held_scan_ = scan;
  return 0;
}

int MemoryConsole::read_key_byte() {
  if (next_ >= keys_.size()) return kEndOfInput;
  return static_cast<std::uint8_t>(keys_[next_++]);
}

}  // namespace vx
