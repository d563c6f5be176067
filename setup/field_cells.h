#pragma once
// The editing state of one field while its editor runs: a line of cells, each empty or
// holding one character, the editing cursor, the insert mode, and which cells of the line
// the field shows. It knows nothing of the screen; the editors (setup/field_editor.h) load
// it, feed it keys and draw it.
//
// Most fields show their whole line: the line is as many cells as the field is wide. A value
// that may be longer than its field (the 59-character work directory in 40 cells, a
// 14-character program name in 12) gets a line as long as the value may be, and the field
// shows `width` cells of it, scrolled so that the cursor is always among them. Nothing is
// ever pushed off such a line: only keys that delete or type over a cell take characters.

#include <string>
#include <string_view>
#include <vector>

namespace vx::setup {

class FieldCells {
 public:
  // A field `width` cells wide (at least 1) over a value of at most `limit` characters: the
  // line is max(width, limit) cells, all empty, cursor on the first, insert mode on. A key
  // that would make the value longer than `limit` is refused, so a value never outgrows the
  // caller's slot.
  FieldCells(int width, int limit);

  // Places `text` right-aligned in the field: its last character in the field's last cell,
  // or, for a text longer than the field, from the line's first cell on. A text longer than
  // the line makes the line longer (a stored value is never cut on its way in); the limit
  // still refuses any key that would make it longer still. Cursor and view on the first cell.
  void load_right_aligned(std::string_view text);
  void clear();

  // Editing keys; each returns whether the cells changed.
  //
  // type: insert (the cells from the cursor move right) or overwrite, then the cursor moves
  // right unless it is on the line's last cell, so typing on that cell keeps overwriting it.
  // On a line as wide as its field, an insert loses the content of the last cell. On a
  // longer line nothing is lost: an insert that would push a character off the line's end
  // is refused.
  bool type(char ch);
  bool backspace();        // cursor left unless on the first cell, then delete under it
  bool del();              // delete under the cursor: cells right of it move left
  void cursor_left();
  // Within the field's cells as it pleases; past them (a longer line) only up to the cell
  // after the last filled one, so that the view never scrolls into nothing.
  void cursor_right();
  void toggle_insert() { insert_ = !insert_; }

  // The first run of filled cells of the line: from the first filled cell to the next empty
  // cell or the line's end ("" when every cell is empty).
  std::string first_run() const;
  // The field's cells as shown: each character, "_" for an empty cell.
  std::string shown() const;
  // The line's cells after the field's own (none when the line is as wide as the field),
  // each character or a blank for an empty cell: where a value longer than the field goes
  // on when it is drawn whole.
  std::string overflow() const;

  int width() const { return width_; }
  int length() const { return static_cast<int>(cells_.size()); }
  bool scrolls() const { return length() > width_; }
  int cursor() const { return cursor_; }
  // The line's cell shown in the field's first cell.
  int view_start() const { return first_; }
  bool insert_mode() const { return insert_; }

 private:
  int filled() const;
  int last_filled() const;   // -1 when every cell is empty
  void follow_cursor();
  std::vector<char> cells_;  // '\0' marks an empty cell
  int width_;
  int limit_;
  int cursor_ = 0;
  int first_ = 0;
  bool insert_ = true;
};

}  // namespace vx::setup
