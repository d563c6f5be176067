/*
 * Draws the pieces the setup screens share. They write their text through put_text, which sets
 * colours and position itself, so no piece depends on where the one before it left the cursor.
 */
#include "setup/toolkit.h"

#include <string>

namespace vx::setup {

namespace {
constexpr std::uint8_t kLightShade = 0xB0;
}

void put_text(Console& con, int column, int row, ScreenRole role, std::string_view text) {
  set_colors(con, role);
  con.gotoxy(column, row);
  con.cputs(text);
}

void draw_backdrop(Console& con) {
  // In conio, clrscr and gotoxy work within the current window, so the full screen is restored
  // before either is used.
  con.window(1, 1, kScreenColumns, kScreenRows);
  set_colors(con, ScreenRole::text);
  con.clrscr();
  con.set_cursor_type(CursorShape::hidden);
  const std::string line(kScreenColumns, static_cast<char>(kLightShade));
  for (int row = 2; row <= 23; ++row) put_text(con, 1, row, ScreenRole::backdrop, line);
}

void draw_key_cap(Console& con, int column, std::string_view cap) {
  put_text(con, column, 24, ScreenRole::key_cap, cap);
}

void draw_page_key_bar(Console& con) {
  struct Piece {
    std::string_view text;
    bool cap;
  };
  // The widths add up to 15 + 4 + 8 + 6 + 14 + 6 + 17 + 5 + 5 = 80, so a changed word needs its
  // padding adjusted.
  static constexpr Piece kPieces[] = {
      {"               ", false}, {" F1 ", true},   {" Help   ", false},
      {" PgDn ", true},           {" Next Page    ", false},
      {" PgUp ", true},           {" Previous Page   ", false},
      {" Esc ", true},            {" Menu", false},
  };
  int column = 1;
  for (const Piece& p : kPieces) {
    if (p.cap) {
      draw_key_cap(con, column, p.text);
    } else {
      put_text(con, column, 24, ScreenRole::key_bar, p.text);
    }
    column += static_cast<int>(p.text.size());
  }
}

}  // namespace vx::setup
