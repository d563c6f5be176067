#pragma once
// The editing state of one field while its editor runs: a row of cells, each empty or holding
// one character, the editing cursor and the insert mode. It knows nothing of the screen; the
// editors (setup/field_editor.h) load it, feed it keys and draw it.

#include <string>
#include <string_view>
#include <vector>

namespace vx::setup {

class FieldCells {
 public:
  // `width` cells (at least 1), all empty, cursor on the first, insert mode on. `limit` is
  // the most characters the value may hold (at most `width`): a key that would fill more
  // cells than that is refused, so a value never outgrows the caller's slot.
  FieldCells(int width, int limit);

  // Places `text` right-aligned: its last character in the last cell. A text longer than the
  // field shows its first `width` characters (the start of a long path reads best, and the
  // pages write the whole value beside the field).
  void load_right_aligned(std::string_view text);
  void clear();

  // Editing keys; each returns whether the cells changed.
  bool type(char ch);      // insert (cells from the cursor move right, the last is lost) or
                           // overwrite; then the cursor moves right unless on the last cell
  bool backspace();        // cursor left unless on the first cell, then delete under it
  bool del();              // delete under the cursor: cells right of it move left
  void cursor_left();
  void cursor_right();
  void toggle_insert() { insert_ = !insert_; }

  // The first run of filled cells: from the first filled cell to the next empty cell or the
  // end of the field ("" when every cell is empty).
  std::string first_run() const;
  // The cells as shown: each character, "_" for an empty cell.
  std::string shown() const;

  int width() const { return static_cast<int>(cells_.size()); }
  int cursor() const { return cursor_; }
  bool insert_mode() const { return insert_; }

 private:
  int filled() const;
  std::vector<char> cells_;   // '\0' marks an empty cell
  int limit_;
  int cursor_ = 0;
  bool insert_ = true;
};

}  // namespace vx::setup
