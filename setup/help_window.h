#pragma once
// The help window: a framed box over the middle of the screen with a few lines of text,
// shown until the user presses Esc, Enter or Space.

#include <string_view>
#include <vector>

#include "platform/console/console.h"

namespace vx::setup {

// Saves the rectangle columns 10-76, rows 5-16 (the window and its shadow), draws
// draw_box(10, 75, 5, 15, black), writes `lines` in light grey at `column`, one row each
// from `first_row`, and reads keys until Esc, Enter or Space (other keys are ignored; the
// end of the key source ends the wait too). Then, in white on blue, it puts the rectangle
// back and returns true. When the rectangle could not be saved, the whole screen is cleared
// instead and the result is false: the caller draws its screen anew.
bool show_help_window(Console& con, const std::vector<std::string_view>& lines, int column,
                      int first_row);

// The window itself, over a screen whose rectangle is in `saved`, or over a screen that could
// not be saved (`saved` null: the whole screen is cleared first and the result is false).
bool show_help_window_over(Console& con, const std::vector<std::string_view>& lines, int column,
                           int first_row, const std::vector<Cell>* saved);

}  // namespace vx::setup
