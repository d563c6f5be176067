#pragma once
// The two field editors of the setup program. Each edits one value in a row of cells at
// (column, row), drawn in the console's current colours with "_" for an empty cell, and
// returns the FieldResult of the key that finished it.
//
// Rules common to both (every call starts afresh: insert mode on, cursor on the first cell):
// - The value is shown right-aligned, the cursor is visible while the editor runs.
// - A first key that can be typed into the field empties every cell first: typing replaces
//   the old value, while a movement key keeps it.
// - Printable keys insert (or overwrite, after Ins); Backspace moves left unless on the first
//   cell and deletes under the cursor; Del deletes under the cursor; left and right move.
// - Tab, Enter, Esc, Shift-Tab, Alt-W, End, PgUp, PgDn, F1, up and down finish the field;
//   every other key (Home included) is ignored.
// - Every finish commits, Esc included: the value becomes the first run of filled cells. The
//   cells are then drawn with that value right-aligned and the cursor hidden.
// - The end of the key source finishes with FIELD_INPUT_ENDED, without committing.
//
// A value that may be longer than its field, or is (a limit above the width, a stored number
// of more digits than the cells), is edited whole: the editor works on a line of cells as
// long as the value may be and shows `width` of them, scrolled so that the cursor is always
// in the field. Typing goes on past the field's last cell up to the limit, the cursor moves
// right up to the cell after the value, and an insert that would push a character off the
// line's end is refused: a value is never shortened but by the sysop's own keys (Backspace,
// Del, typing over it). While the editor runs the columns after its cells (as many as the
// line is longer than the field) are blank; the finished field shows the whole value from
// its first cell. A value that fits its field, with a limit no larger than the width, edits
// exactly as a line of `width` cells.

#include <cstdint>
#include <string>

#include "platform/console/console.h"
#include "setup/field_result.h"

namespace vx::setup {

// `limit` is the most characters `text` may take (its slot size less one); 0 means `width`.
// A key that would make the value longer than the limit is ignored. The caller's screen
// must leave max(width, limit, text's length) columns from `column` to the field.
FieldResult edit_text_field(Console& con, int column, int row, int width, std::string& text,
                            int limit = 0);

// A decimal number in a signed 16-bit integer; only digits are typed, at most `width` of
// them. Committing reads the run of digits (no digits: 0). A value of more digits than the
// field is edited whole through its cells and carried through unchanged while no key changes
// it; a negative value has no digits and becomes 0 when the field is passed through.
FieldResult edit_number_field(Console& con, int column, int row, int width,
                              std::int16_t& value);

// A yes/no field: a text field of width 1 over "Y" or "N". Yes when the character left in
// the field, upper-cased, is 'Y'; No for anything else, an empty field included.
FieldResult edit_yes_no_field(Console& con, int column, int row, bool& value);

}  // namespace vx::setup
