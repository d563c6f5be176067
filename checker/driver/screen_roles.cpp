// The one table of the screens' colours.
#include "checker/driver/screen_roles.h"

#include <cstddef>
#include <iterator>

namespace vx {

namespace {

// The role is stored beside its colours so that the compile-time check can compare it with the
// row's position; colors_of reads the colours alone.
struct RoleRow {
  ScreenRole role;
  RoleColors colors;
};

constexpr RoleRow kRoles[] = {
    {ScreenRole::text, {color::light_gray, color::black}},
    {ScreenRole::title_bar, {color::black, color::light_gray}},
    {ScreenRole::frame, {color::white, color::black}},   // the background is the box's own
    {ScreenRole::shadow, {color::dark_gray, color::black}},
    {ScreenRole::run_backdrop, {color::black, color::blue}},
    {ScreenRole::run_box, {color::white, color::black}},
    {ScreenRole::backdrop, {color::light_red, color::blue}},
    {ScreenRole::key_cap, {color::black, color::light_gray}},
    {ScreenRole::key_bar, {color::white, color::black}},
    {ScreenRole::page, {color::white, color::blue}},
    {ScreenRole::menu_item, {color::white, color::blue}},
    {ScreenRole::selected_item, {color::blue, color::light_gray}},
    {ScreenRole::field, {color::white, color::blue}},
    {ScreenRole::note, {color::light_gray, color::blue}},
    {ScreenRole::help, {color::light_gray, color::black}},
    {ScreenRole::error_box, {color::white, color::blue}},
    {ScreenRole::error_title, {color::white, color::magenta}},
    {ScreenRole::error_report, {color::white, color::black}},
};

// Every role has its row, in the order of the enum, so that a role is its row's index.
constexpr bool rows_in_role_order() {
  // Two swapped rows fail at the first of them: title_bar at index 0 has the value 1.
  for (std::size_t i = 0; i < std::size(kRoles); ++i)
    if (static_cast<std::size_t>(kRoles[i].role) != i) return false;
  // The loop alone would accept a table that ends too early. error_report has the value 17, so 18
  // rows are required; a role added after it must take its place in this line.
  return static_cast<std::size_t>(ScreenRole::error_report) + 1 == std::size(kRoles);
}
static_assert(rows_in_role_order(), "kRoles must hold one row per ScreenRole, in enum order");

}  // namespace

// A direct index without a range check, so the role must be one of the enumerators.
RoleColors colors_of(ScreenRole role) { return kRoles[static_cast<std::size_t>(role)].colors; }

// For the frame role this would also set a black background, which is why draw_box takes only that
// role's foreground and sets the box's own background itself.
void set_colors(Console& con, ScreenRole role) {
  const RoleColors colors = colors_of(role);
  con.textcolor(colors.foreground);
  con.textbackground(colors.background);
}

}  // namespace vx
