#pragma once
// The colours of both programs' screens, chosen by what a cell is for rather than by number,
// from the one table in screen_roles.cpp. A screen names the role (the title bar, a menu item,
// a field) and the table gives its foreground and background.

#include <cstdint>

#include "platform/console/console.h"

namespace vx {

enum class ScreenRole : std::uint8_t {
  // Both programs.
  text,            // light grey on black: start, usage, saving, closing and error screens
  title_bar,       // black on light grey: row 1
  frame,           // white: a box's frame; only the foreground, on the box's own background
  shadow,          // dark grey on black: a box's shadow
  // The checker's run screen.
  run_backdrop,    // black on blue: the light shades of rows 2 to 23
  run_box,         // white on black: the progress box, its labels and what they show
  // The setup program.
  backdrop,        // light red on blue: the light shades of rows 2 to 23
  key_cap,         // black on light grey: a key's name on row 24
  key_bar,         // white on black: the words of row 24 beside the key caps, the page line
  page,            // white on blue: the box of a menu or an option page, and its labels
  menu_item,       // white on blue: a menu's item
  selected_item,   // blue on light grey: the item the menu's selection is on
  field,           // white on blue: a field's value, shown and edited
  note,            // light grey on blue: a remark in a box (a program found or not, the copy)
  help,            // light grey on black: the help window and its text
  error_box,       // white on blue: the box that asks about a PCBTEST.BAT, and its words
  error_title,     // white on magenta: that box's title, on its frame
  error_report,    // white on black: the setup program's error report
};

struct RoleColors {
  int foreground;   // 0..15
  int background;   // 0..7
  friend bool operator==(const RoleColors&, const RoleColors&) = default;
};

// The role's colours.
RoleColors colors_of(ScreenRole role);

// Makes the role's colours the console's current ones.
void set_colors(Console& con, ScreenRole role);

}  // namespace vx
