// The colour roles: each one's colours become the console's. What colours the screens show is
// checked cell by cell by the tests of each screen.
#include "checker/driver/screen_roles.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

constexpr ScreenRole kEveryRole[] = {
    ScreenRole::text,      ScreenRole::title_bar,     ScreenRole::frame,
    ScreenRole::shadow,    ScreenRole::run_backdrop,  ScreenRole::run_box,
    ScreenRole::backdrop,  ScreenRole::key_cap,       ScreenRole::key_bar,
    ScreenRole::page,      ScreenRole::menu_item,     ScreenRole::selected_item,
    ScreenRole::field,     ScreenRole::note,          ScreenRole::help,
    ScreenRole::error_box, ScreenRole::error_title,   ScreenRole::error_report,
};

TEST(ScreenRoles, EachRolesColoursBecomeTheConsolesForWhatIsWrittenNext) {
  for (const ScreenRole role : kEveryRole) {
    MemoryConsole con;
    con.textmode();
    con.textcolor(color::light_red);
    con.textbackground(color::magenta);
    set_colors(con, role);
    con.gotoxy(1, 1);
    con.putch('R');
    const RoleColors colors = colors_of(role);
    EXPECT_EQ(con.screen().at(1, 1).fg, colors.foreground) << static_cast<int>(role);
    EXPECT_EQ(con.screen().at(1, 1).bg, colors.background) << static_cast<int>(role);
    EXPECT_LE(colors.background, 7) << static_cast<int>(role);   // a text background is 0..7
  }
}

}  // namespace
}  // namespace vx
