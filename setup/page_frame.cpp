/*
 * Draws the head that the option pages share, taking the page number from the state; a page calls
 * it before it puts its own labels into the box.
 */
#include <cstdio>

#include "checker/driver/screen_helpers.h"
#include "setup/pages.h"
#include "setup/toolkit.h"

namespace vx::setup {

void draw_page_frame(Console& con, const SetupState& state, const char* title, int box_top,
                     int box_bottom) {
  draw_page_key_bar(con);
  set_colors(con, ScreenRole::key_bar);
  con.gotoxy(1, 24);
  con.cprintf("Page %d of %d ", state.page, state.page_count);
  draw_title_bar(con, title);
  draw_box(con, 7, 73, box_top, box_bottom, ScreenRole::page);
}

}  // namespace vx::setup
