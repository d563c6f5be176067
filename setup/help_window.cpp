/*
 * Shows a help text over the current screen and waits for a closing key, then puts back what was
 * underneath if that could be saved.
 */
#include "setup/help_window.h"

#include "checker/driver/screen_helpers.h"
#include "setup/keys.h"

namespace vx::setup {

namespace {
// One column and one row beyond the box drawn below, whose shadow falls there.
constexpr int kLeft = 10, kTop = 5, kRight = 76, kBottom = 16;
}

bool show_help_window(Console& con, const std::vector<std::string_view>& lines, int column,
                      int first_row) {
  std::vector<Cell> saved;
  const bool was_saved = con.gettext(kLeft, kTop, kRight, kBottom, saved);
  return show_help_window_over(con, lines, column, first_row, was_saved ? &saved : nullptr);
}

bool show_help_window_over(Console& con, const std::vector<std::string_view>& lines, int column,
                           int first_row, const std::vector<Cell>* saved) {
  const bool was_saved = saved != nullptr;
  if (!was_saved) {
    // The window is widened to the full screen first so that the clear covers all of it.
    con.window(1, 1, kScreenColumns, kScreenRows);
    con.clrscr();
  }
  draw_box(con, 10, 75, 5, 15, ScreenRole::help);
  set_colors(con, ScreenRole::help);
  int row = first_row;
  for (std::string_view line : lines) {
    con.gotoxy(column, row++);
    con.cputs(line);
  }
  for (;;) {
    const int k = read_key(con);
    // Once input has ended, read_key keeps returning kEndOfInput, so without this test the loop
    // would never finish.
    if (k == key::esc || k == key::enter || k == key::space || k == kEndOfInput) break;
  }
  if (!was_saved) return false;
  // The page's colours must be current again, because a field editor draws in whatever colours the
  // console has.
  set_colors(con, ScreenRole::page);
  con.puttext(kLeft, kTop, kRight, kBottom, *saved);
  return true;
}

}  // namespace vx::setup
