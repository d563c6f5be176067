// Terminal console: the cell buffer drawn with ncursesw, keys decoded from raw terminal bytes.
#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include "platform/console/terminal_console.h"

#include <curses.h>
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <ctime>
#include <cwchar>

#include "platform/console/terminal_signals.h"
#include "platform/host_calls.h"

namespace vx {
namespace {

// PC colour numbers (blue is 1, red 4) to curses colour numbers (red is 1, blue 4).
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

std::int64_t now_ms() {
  timespec t{};
  host().clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The glyphs are Unicode; a terminal in a non-UTF-8 locale would show them as question marks,
// so the character type falls back to the C library's UTF-8 locale. Only the character type
// changes: number formats and the rest stay as the program had them.
void use_utf8_locale() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

// ncurses reads and writes through stdio streams; each gets its own descriptor so closing the
// stream leaves the caller's descriptor open.
std::FILE* stream_for(int fd, const char* mode) {
  const int copy = host().dup(fd);
  if (copy < 0) return nullptr;
  std::FILE* f = ::fdopen(copy, mode);
  if (f == nullptr) (void)host().close(copy);
  return f;
}

// The terminal description's string capability, or null when it has none.
const char* capability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1) || *value == '\0') {
    return nullptr;
  }
  return value;
}

// What a signal handler writes to give the terminal back as endwin() would: plain colours and
// attributes, the cursor shown, the keypad in its normal mode, and the normal screen; on a
// terminal without a screen of its own for programs, the cursor goes below the last row.
std::string give_back_bytes() {
  std::string bytes;
  for (const char* name : {"sgr0", "op", "cnorm", "rmkx"}) {
    if (const char* s = capability(name)) bytes += s;
  }
  if (const char* leave = capability("rmcup")) {
    bytes += leave;
  } else if (const char* move = capability("cup")) {
    bytes += tiparm(move, LINES - 1, 0);
    bytes += "\r\n";
  }
  return bytes;
}

constexpr int kCtrlC = 3;

}  // namespace

TerminalConsole::TerminalConsole(int input_fd, int output_fd, const char* term_type,
                                 KeySource keys)
    : input_fd_(input_fd), output_fd_(output_fd), key_source_(keys) {
  use_utf8_locale();
  in_ = stream_for(input_fd, "r");
  out_ = stream_for(output_fd, "w");
  if (in_ == nullptr || out_ == nullptr) {
    failure_ = TerminalFailure::no_streams;
    finished_ = true;
    return;
  }
  // Our handlers go in before the terminal library's start, which then leaves the signals
  // it would catch itself (interrupt, terminate, size changes) to them.
  termios found{};
  const bool have_modes = host().tcgetattr(output_fd, &found) == 0;
  install_terminal_signals();
  screen_ = newterm(term_type, out_, in_);
  if (screen_ == nullptr) {
    failure_ = TerminalFailure::unknown_type;
  } else {
    set_term(screen_);
    if (!capability("cup")) {
      // Without cursor addressing the screen would come out as a stream of garbage.
      failure_ = TerminalFailure::cannot_address_cursor;
      endwin();
      delscreen(screen_);
      screen_ = nullptr;
      if (have_modes) (void)host().tcsetattr(output_fd, TCSANOW, &found);
    }
  }
  if (screen_ == nullptr) {
    remove_terminal_signals();
    finished_ = true;
    return;
  }
  arm_terminal_signals(output_fd, give_back_bytes(), have_modes ? &found : nullptr);
  take_over();
  refresh();
}

void TerminalConsole::take_over() {
  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);
  intrflush(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  if (has_colors() && start_color() == OK) {
    colours_ = true;
    colours16_ = COLORS >= 16 && COLOR_PAIRS > 128;
    // Pair 0 shows the terminal's own default colours, which need not be light grey on black,
    // so every combination gets a pair of its own. A terminal of 8 colours with only 64 pairs
    // has no room for that: there light grey on black is pair 0, told to curses as white on
    // black.
    pair_base_ = COLOR_PAIRS > (colours16_ ? 128 : 64) ? 1 : 0;
    if (pair_base_ == 0) assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  }
}

TerminalConsole::~TerminalConsole() {
  finish();
  // A console that never took over the terminal still holds its streams.
  if (in_ != nullptr) std::fclose(in_);
  if (out_ != nullptr) std::fclose(out_);
}

short TerminalConsole::pair_for(int fg, int bg) {
  const int base_fg = colours16_ ? fg : (fg & 7);
  // Light grey (7) on black (0) comes first, so that it is pair 0 when pairs are scarce.
  const int pair = (base_fg ^ 7) * 8 + bg + pair_base_;
  if (pair != 0 && !pair_ready_[static_cast<std::size_t>(pair)]) {
    const short curses_fg = static_cast<short>(kCursesColour[base_fg & 7] + (base_fg & 8));
    init_pair(static_cast<short>(pair), curses_fg, kCursesColour[bg & 7]);
    pair_ready_[static_cast<std::size_t>(pair)] = true;
  }
  return static_cast<short>(pair);
}

void TerminalConsole::release_for_child() {
  if (finished_ || released_) return;
  refresh();
  set_term(screen_);
  def_prog_mode();
  endwin();
  released_ = true;
}

void TerminalConsole::resume_after_child() {
  if (finished_ || !released_) return;
  released_ = false;
  set_term(screen_);
  reset_prog_mode();
  clearok(curscr, TRUE);
  drawn_once_ = false;
  size_check_due_ = true;   // the size may have changed while the child had the terminal
  refresh();
}

void TerminalConsole::follow_size() {
  size_check_due_ = false;
  int rows = kScreenRows;
  int columns = kScreenColumns;
  winsize size{};
  if (host().tcgetwinsize(output_fd_, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows = size.ws_row;
    columns = size.ws_col;
  }
  if (rows == rows_ && columns == columns_ && !is_term_resized(rows, columns)) return;
  // The library's idea of the size first, so that everything drawn next lands on the whole
  // new screen; the terminal may have lost or moved what it showed, so all of it is drawn.
  resize_term(rows, columns);
  rows_ = rows;
  columns_ = columns;
  const bool was_small = too_small_;
  too_small_ = rows < kScreenRows || columns < kScreenColumns;
  if (was_small && !too_small_) {
    // Whatever arrived while the screen could not be seen is dropped, a sequence that only
    // its timeout would have finished (a lone Esc) included; a Ctrl-C among it still counts.
    for (int key = next_decoded_key_while_small(); key >= 0;
         key = next_decoded_key_while_small()) {
      if (key == kCtrlC) break_waiting_ = true;
    }
    decoder_.clear();
  }
  clearok(curscr, TRUE);
  drawn_once_ = false;
}

void TerminalConsole::show_size_notice() {
  char text[96];
  std::snprintf(text, sizeof text, "Screen too small: needs %d x %d, is %d x %d",
                kScreenColumns, kScreenRows, columns_, rows_);
  werase(stdscr);
  (void)mvwaddnstr(stdscr, 0, 0, text, columns_);
  curs_set(0);
  wnoutrefresh(stdscr);
  doupdate();
}

void TerminalConsole::refresh() {
  if (finished_ || released_) return;
  set_term(screen_);
  if (take_terminal_resize()) size_check_due_ = true;
  if (size_check_due_) follow_size();
  if (too_small_) {
    // Drawn once per size: the cells wait in the buffer until the screen can hold them.
    if (!drawn_once_) show_size_notice();
    drawn_once_ = true;
    return;
  }
  if (!drawn_once_) werase(stdscr);
  const ScreenBuffer& now = screen();
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = now.at(column, row);
      if (drawn_once_ && drawn_.at(column, row) == cell) continue;
      drawn_.at(column, row) = cell;
      const wchar_t text[2] = {static_cast<wchar_t>(cp437_to_unicode(cell.ch)), L'\0'};
      attr_t attrs = A_NORMAL;
      short pair = 0;
      if (colours_) {
        pair = pair_for(cell.fg, cell.bg);
        if (!colours16_ && cell.fg >= 8) attrs |= A_BOLD;
      } else {
        // Without colours the bright foregrounds are bold, and the light grey backgrounds
        // (title bar, key caps, the highlighted menu item) are shown in reverse.
        if (cell.fg >= 8) attrs |= A_BOLD;
        if (cell.bg == color::light_gray) attrs |= A_REVERSE;
      }
      cchar_t cc;
      setcchar(&cc, text, attrs, pair, nullptr);
      // The bottom right cell cannot advance the curses cursor; the cell is drawn all the same.
      (void)mvwadd_wch(stdscr, row - 1, column - 1, &cc);
    }
  }
  drawn_once_ = true;
  switch (cursor_type()) {
    case CursorShape::hidden: curs_set(0); break;
    case CursorShape::normal: curs_set(1); break;
    case CursorShape::solid: curs_set(2); break;
  }
  wmove(stdscr, cursor_row() - 1, cursor_column() - 1);
  wnoutrefresh(stdscr);
  doupdate();
}

int TerminalConsole::read_key_byte() {
  if (key_source_ == KeySource::dos_bytes) {
    // Key bytes as the headless console reads them, one at a time.
    if (input_ended_) return kEndOfInput;
    unsigned char byte = 0;
    for (;;) {
      const ssize_t n = host().read(input_fd_, &byte, 1);
      if (n == 1) return byte;
      if (n < 0 && errno == EINTR) continue;
      input_ended_ = true;
      return kEndOfInput;
    }
  }
  for (;;) {
    if (const int key = next_decoded_key(); key >= 0) return key;
    if (input_ended_) return kEndOfInput;
    const int wait = decoder_.wait_ms(now_ms());
    if (wait == 0) {
      decoder_.tick(now_ms());
      continue;
    }
    pollfd p[2] = {{input_fd_, POLLIN, 0}, {terminal_resize_fd(), POLLIN, 0}};
    const int r = host().poll(p, p[1].fd >= 0 ? 2 : 1, wait);
    if (r < 0 && errno != EINTR) {
      input_ended_ = true;
      decoder_.end_of_input();
      continue;
    }
    if (r < 0 || (p[1].fd >= 0 && (p[1].revents & POLLIN) != 0)) {
      // A signal, most likely the terminal changing size: the screen follows the new size
      // before any key is taken.
      drain_terminal_resize_fd();
      size_check_due_ = true;
      refresh();
      if ((p[0].revents & POLLIN) == 0) continue;
    }
    if (r == 0) {
      decoder_.tick(now_ms());
      continue;
    }
    if ((p[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) continue;
    unsigned char bytes[64];
    const ssize_t n = host().read(input_fd_, bytes, sizeof bytes);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      input_ended_ = true;
      decoder_.end_of_input();
      continue;
    }
    const std::int64_t t = now_ms();
    for (ssize_t i = 0; i < n; ++i) decoder_.feed(bytes[i], t);
  }
}

int TerminalConsole::next_decoded_key() {
  if (break_waiting_) {
    break_waiting_ = false;
    return kCtrlC;
  }
  if (!too_small_) return decoder_.has_key() ? decoder_.next_key() : -1;
  return next_decoded_key_while_small();
}

int TerminalConsole::next_decoded_key_while_small() {
  while (decoder_.has_key()) {
    const int key = decoder_.next_key();
    if (key == kCtrlC) return key;
    // Typed while the screen could not be seen: dropped whole (an extended key is two bytes).
    if (key == 0) (void)decoder_.next_key();
  }
  return -1;
}

void TerminalConsole::finish() {
  if (finished_) return;
  refresh();
  finished_ = true;
  curs_set(1);
  endwin();
  delscreen(screen_);
  screen_ = nullptr;
  remove_terminal_signals();
  std::fclose(in_);
  in_ = nullptr;
  std::fclose(out_);  // ncurses may have given this stream a buffer of its own: not used again
  out_ = nullptr;
  // The terminal is back in its own mode (and on its normal screen); leave the last screen's
  // text there.
  const std::string text = screen().text();
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = host().write(output_fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace vx
