// Terminal probe for the tmux test of the terminal console: draws known cells and colours, then
// records every key byte it receives, one decimal number a line, in the file named by its
// argument. "ready" is the first line once the screen is drawn (the cursor hidden); a 'v' key
// shows the cursor at column 30, row 20 ("cursor shown"); a 'q' key or the end of the input
// ends it, and "end" is the last line.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "checker/driver/screen_helpers.h"
#include "platform/console/console.h"
#include "platform/console/terminal_console.h"

namespace {

void record(std::FILE* f, const std::string& line) {
  std::fputs((line + "\n").c_str(), f);
  std::fflush(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: term_probe KEYFILE\n");
    return 2;
  }
  std::FILE* keys = std::fopen(argv[1], "w");
  if (keys == nullptr) return 2;
  std::unique_ptr<vx::Console> con = vx::open_console(vx::ConsoleUse::interactive);
  if (dynamic_cast<vx::TerminalConsole*>(con.get()) == nullptr) {
    record(keys, "not a terminal");
    return 3;
  }
  using namespace vx;
  con->textmode();
  con->set_cursor_type(CursorShape::hidden);
  draw_title_bar(*con, "Terminal probe");
  draw_box(*con, 3, 40, 3, 8, color::blue);
  con->textcolor(color::light_red);
  con->textbackground(color::blue);
  con->gotoxy(5, 5);
  con->cputs("HOT");
  con->textcolor(color::yellow);
  con->textbackground(color::black);
  con->gotoxy(5, 6);
  con->cputs("WARM");
  // Every character from 0xB0 to 0xDF (shades and box drawing) on row 12, in light grey.
  con->textcolor(color::light_gray);
  con->gotoxy(1, 12);
  for (int ch = 0xB0; ch <= 0xDF; ++ch) con->putch(static_cast<std::uint8_t>(ch));
  // The control range and 0x7F on row 13 as cells: written as text, some would move the cursor.
  std::vector<Cell> symbols;
  for (int ch = 0x01; ch <= 0x1F; ++ch) symbols.push_back(Cell{std::uint8_t(ch), 7, 0});
  symbols.push_back(Cell{0x7F, 7, 0});
  con->puttext(1, 13, 32, 13, symbols);
  con->gotoxy(1, 14);
  con->cputs("\x80\x81\x82\xE0\xE1\xE2\xF8\xFB\xFE");
  con->gotoxy(1, 20);
  con->cputs("Keys received: ");
  con->refresh();
  record(keys, "ready");
  int count = 0;
  for (;;) {
    const int k = con->get_key();
    if (k == kEndOfInput) break;
    record(keys, std::to_string(k));
    con->gotoxy(16, 20);
    con->cprintf("%d", ++count);
    if (k == 'q') break;
    if (k == 'v') {  // show the cursor, as a field editor does, at column 30 of row 20
      con->set_cursor_type(CursorShape::normal);
      con->gotoxy(30, 20);
      con->refresh();
      record(keys, "cursor shown");
    }
  }
  con->textmode();
  con->cputs("probe done");
  con->finish();
  record(keys, "end");
  std::fclose(keys);
  return 0;
}
