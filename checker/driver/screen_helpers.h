#pragma once
// The title bar and the shadowed box that both programs draw their screens with.
//
// Both draw through the console's conio calls at absolute positions and assume the full-screen
// window is current (draw_box returns to it). Neither reports an error: they only paint cells.

#include <string_view>

#include "checker/driver/screen_roles.h"
#include "platform/console/console.h"

namespace vx {

// Row 1 in the title bar's colours (black on light grey): with pad = 40 - len/2 (rounded
// down), pad - 1 blanks, the text, then blanks up to and including column 80, so the whole row
// is covered. A text longer than 80 characters shows its first 80 (the bar is one row). Leaves
// the title bar's colours as the current ones.
void draw_title_bar(Console& con, std::string_view text);

// A single-line frame from (left, top) to (right, bottom), absolute and inclusive:
//   1. the inside (left+1..right-1, top+1..bottom-1) cleared to the background colour, then
//      the full screen made the window again;
//   2. the frame in the frame's colour (white) on the background colour;
//   3. the shadow in the shadow's colours (dark grey on black): light shades on row bottom+1
//      from column left+1 to right+1, and in column right+1 on rows top+1 to bottom+1.
// Leaves the shadow's colours as the current ones. A box too small to have an inside clears
// nothing, and shadow cells that would fall off the screen are not drawn.
void draw_box(Console& con, int left, int right, int top, int bottom, int background);
// The same on the background of the role `box` (checker/driver/screen_roles.h).
void draw_box(Console& con, int left, int right, int top, int bottom, ScreenRole box);

}  // namespace vx
