// The title bar and the shadowed box of both programs' screens.
#include "checker/driver/screen_helpers.h"

#include <string>

#include "checker/driver/screen_roles.h"

namespace vx {
namespace {
constexpr std::uint8_t kShade = 0xB0;
constexpr std::uint8_t kTopLeft = 0xDA, kTopRight = 0xBF, kBottomLeft = 0xC0,
                       kBottomRight = 0xD9, kHorizontal = 0xC4, kVertical = 0xB3;
}  // namespace

void draw_title_bar(Console& con, std::string_view text) {
  if (text.size() > kScreenColumns) text = text.substr(0, kScreenColumns);
  const int len = static_cast<int>(text.size());
  // A text of 11 characters gives pad 40 - 5 = 35 and lead 34: it fills columns 35 to 45, and 80 -
  // 34 - 11 = 35 blanks complete the row.
  const int pad = 40 - len / 2;
  // A text of 80 characters gives pad 0; without the floor, the -1 would turn into a huge string
  // length.
  const int lead = pad - 1 > 0 ? pad - 1 : 0;
  set_colors(con, ScreenRole::title_bar);
  con.gotoxy(1, 1);
  con.cputs(std::string(static_cast<std::size_t>(lead), ' '));
  con.cputs(text);
  con.cputs(std::string(static_cast<std::size_t>(kScreenColumns - lead - len), ' '));
}

void draw_box(Console& con, int left, int right, int top, int bottom, int background) {
  con.textbackground(background);
  if (left + 1 <= right - 1 && top + 1 <= bottom - 1) {
    // An invalid window would be ignored and the clear would then wipe the whole screen.
    con.window(left + 1, top + 1, right - 1, bottom - 1);
    con.clrscr();
  }
  // gotoxy counts from the current window's corner, so the absolute positions below need the full
  // screen back first.
  con.window(1, 1, kScreenColumns, kScreenRows);

  con.textcolor(colors_of(ScreenRole::frame).foreground);
  con.textbackground(background);
  // The cells between two corners: left 10 and right 20 give 9. Adjacent or equal corners give an
  // empty line instead of a negative length.
  const std::string line(static_cast<std::size_t>(right - left > 1 ? right - left - 1 : 0),
                         static_cast<char>(kHorizontal));
  con.gotoxy(left, top);
  con.putch(kTopLeft);
  con.cputs(line);
  con.putch(kTopRight);
  for (int row = top + 1; row <= bottom - 1; ++row) {
    con.gotoxy(left, row);
    con.putch(kVertical);
    con.gotoxy(right, row);
    con.putch(kVertical);
  }
  con.gotoxy(left, bottom);
  con.putch(kBottomLeft);
  con.cputs(line);
  con.putch(kBottomRight);

  set_colors(con, ScreenRole::shadow);
  const int shadow_column = right + 1;
  const int shadow_row = bottom + 1;
  if (shadow_row <= kScreenRows) {
    con.gotoxy(left + 1, shadow_row);
    const int last = shadow_column <= kScreenColumns ? shadow_column : kScreenColumns;
    // Columns left + 1 through last: left 10 and right 20 give last 21 and 11 shades. With right
    // at 80, last is held at 80.
    con.cputs(std::string(static_cast<std::size_t>(last - left), static_cast<char>(kShade)));
  }
  if (shadow_column <= kScreenColumns) {
    // The cell on row bottom + 1 was already painted by the horizontal run; painting it again
    // changes nothing.
    for (int row = top + 1; row <= bottom + 1 && row <= kScreenRows; ++row) {
      con.gotoxy(shadow_column, row);
      con.putch(kShade);
    }
  }
}

void draw_box(Console& con, int left, int right, int top, int bottom, ScreenRole box) {
  draw_box(con, left, right, top, bottom, colors_of(box).background);
}

}  // namespace vx
