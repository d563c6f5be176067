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
// - A stored value longer than the field (a hand-edited MORVAINE.INI) shows its first cells
//   and is carried through unchanged as long as no cell is changed.

#include <cstdint>
#include <string>

#include "platform/console/console.h"
#include "setup/field_result.h"

namespace vx::setup {

// `limit` is the most characters `text` may take (its slot size less one); 0 means `width`.
// A key that would make the value longer than the limit is ignored.
FieldResult edit_text_field(Console& con, int column, int row, int width, std::string& text,
                            int limit = 0);

// A decimal number in a signed 16-bit integer; only digits are typed. Committing reads the
// run of digits (no digits: 0). A value of more digits than the field shows its leading
// `width` digits and is carried through unchanged while its cells are not changed; a
// negative value has no digits and becomes 0 when the field is passed through.
FieldResult edit_number_field(Console& con, int column, int row, int width,
                              std::int16_t& value);

// A yes/no field: a text field of width 1 over "Y" or "N". Yes when the character left in
// the field, upper-cased, is 'Y'; No for anything else, an empty field included.
FieldResult edit_yes_no_field(Console& con, int column, int row, bool& value);

}  // namespace vx::setup
