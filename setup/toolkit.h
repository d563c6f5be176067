#pragma once
// Drawing pieces shared by every screen of the setup program. Everything is drawn at
// absolute positions on the full screen; rows 2 to 23 are the backdrop, row 24 the key bar.
// The title bar, the shadowed box and the colours of every role are the checker's own helpers
// (checker/driver/screen_helpers.h, checker/driver/screen_roles.h), so both programs look
// alike.

#include <string_view>

#include "checker/driver/screen_roles.h"
#include "platform/console/console.h"

namespace vx::setup {

// Clears the whole screen to black, hides the cursor, then fills rows 2 to 23 with the light
// shade in the backdrop's colours (light red on blue).
void draw_backdrop(Console& con);

// Row 24 of the option pages: F1 Help, PgDn Next Page, PgUp Previous Page, Esc Menu, with
// the keys as key caps (black on light grey) and the words in the key bar's colours (white on
// black); exactly 80 columns.
void draw_page_key_bar(Console& con);

// A key cap at column, row 24.
void draw_key_cap(Console& con, int column, std::string_view cap);

// Writes text at (column, row) in the role's colours, which it leaves as the current ones.
void put_text(Console& con, int column, int row, ScreenRole role, std::string_view text);

}  // namespace vx::setup
