/*
 * Draws the run screen once and then overwrites single fields in place. The frame comes first,
 * since its shading covers the rows of the labels, then the labels, then the values. The value
 * writers set no colours themselves; they rely on those the frame and the labels leave behind.
 */
#include "checker/driver/progress_screen.h"

#include <string>

#include "checker/driver/printable_name.h"
#include "checker/driver/program_text.h"
#include "checker/driver/screen_helpers.h"
#include "checker/driver/screen_roles.h"

namespace vx {

void show_start_screen(Console& con) {
  con.textmode();
  set_colors(con, ScreenRole::text);
  con.set_cursor_type(CursorShape::hidden);
  con.clrscr();
  con.gotoxy(23, 12);
  con.cputs("Scanning your system....");
}

void draw_run_frame(Console& con) {
  con.set_cursor_type(CursorShape::hidden);
  set_colors(con, ScreenRole::run_backdrop);
  con.gotoxy(1, 2);
  // Each line of 80 wraps the cursor to the next row; the carriage return keeps it at the
  // left edge there.
  const std::string shade_line(kScreenColumns, '\xB0');
  // Starting at row 2, 22 lines fill rows 2 to 23 and leave row 1 for the title bar. The box must
  // come after them, or the shade would cover it.
  for (int i = 0; i < 22; ++i) {
    con.cputs(shade_line);
    con.cputs("\r");
  }
  draw_box(con, 3, 77, 5, 20, ScreenRole::run_box);
  draw_title_bar(con, program_banner());
  set_colors(con, ScreenRole::run_box);
}

void draw_run_labels(Console& con) {
  set_colors(con, ScreenRole::run_box);
  con.gotoxy(5, 7);
  con.cputs("Dir: ");
  con.gotoxy(5, 8);
  con.cputs("File: ");
  con.gotoxy(5, 10);
  con.cputs("Files scanned: ");
  con.gotoxy(5, 11);
  con.cputs("Duplicates: ");
}

void blank_to_line_end(Console& con, int row) {
  // A text that wrapped has left the cursor on another row, where blanks would wipe out something
  // else.
  if (con.wherey() != row) return;
  const int from = con.wherex();
  for (int column = from; column <= kLineEndColumn; ++column) con.putch(' ');
}

void show_directory(Console& con, std::string_view directory) {
  con.gotoxy(kDirColumn, kDirRow);
  // The cut to 60 characters keeps the row within the box: from column 10 they reach column 69,
  // the backslash takes 70, and 71 to 76 are blanked, which removes the rest of a longer earlier
  // name.
  con.cputs(screen_safe(directory.substr(0, 60)));
  con.cputs("\\");
  blank_to_line_end(con, kDirRow);
}

std::string screen_safe(std::string_view name) { return printable_name(name); }

// No blanks follow the number, so a value with fewer digits than the one before would leave old
// digits standing; the field suits a count that grows.
void show_processed(Console& con, std::int32_t processed) {
  con.gotoxy(25, 10);
  con.cputs(std::to_string(processed));
}

void show_dupes(Console& con, std::int32_t dupes) {
  con.gotoxy(22, 11);
  con.cputs(std::to_string(dupes));
}

}  // namespace vx
