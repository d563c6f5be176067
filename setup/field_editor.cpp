#include "setup/field_editor.h"

#include <charconv>
#include <cstdint>
#include <system_error>

#include "setup/field_cells.h"
#include "setup/keys.h"
#include "setup/text_compare.h"

namespace vx::setup {

int field_result_for_key(int k) {
  switch (k) {
    case key::tab:
    case key::enter: return FIELD_NEXT;
    case key::esc: return FIELD_MENU;
    case key::shift_tab: return FIELD_PREV;
    case key::alt_w: return FIELD_FIRST_PAGE;
    case key::end: return FIELD_LAST_PAGE;
    case key::page_up: return FIELD_PREV_PAGE;
    case key::page_down: return FIELD_NEXT_PAGE;
    case key::f1: return FIELD_HELP;
    case key::up: return FIELD_UP;
    case key::down: return FIELD_DOWN;
    default: return 0;
  }
}

namespace {

// The field's cells as the editor shows them while it runs. On a line longer than the field
// the columns where the value would go on are blank: what the page drew there before is not
// the value being edited.
void draw_cells(Console& con, int column, int row, const FieldCells& cells) {
  con.gotoxy(column, row);
  con.cputs(cells.shown());
  con.cputs(std::string(cells.overflow().size(), ' '));
}

// The finished field: the value right-aligned in the field's cells and, when it is longer
// than the field, the rest of it after them, as the pages draw it.
void draw_finished(Console& con, int column, int row, FieldCells& cells, std::string_view value) {
  cells.load_right_aligned(value);
  con.gotoxy(column, row);
  con.cputs(cells.shown());
  con.cputs(cells.overflow());
  con.set_cursor_type(CursorShape::hidden);
}

// The editing loop both editors share. `accepts` tells which printable keys can be typed.
// Returns the result; `cells` holds the final state.
template <typename Accepts>
FieldResult run_editor(Console& con, int column, int row, FieldCells& cells, Accepts accepts) {
  con.set_cursor_type(CursorShape::normal);
  bool first = true;
  for (;;) {
    draw_cells(con, column, row, cells);
    con.gotoxy(column + cells.cursor() - cells.view_start(), row);
    const int k = read_key(con);
    if (k == kEndOfInput) return FIELD_INPUT_ENDED;
    if (first && is_printable(k) && accepts(k)) cells.clear();
    first = false;
    if (const int result = field_result_for_key(k); result != 0) {
      return static_cast<FieldResult>(result);
    }
    if (is_printable(k)) {
      if (accepts(k)) cells.type(static_cast<char>(k));
    } else if (k == key::backspace) {
      cells.backspace();
    } else if (k == key::del) {
      cells.del();
    } else if (k == key::left) {
      cells.cursor_left();
    } else if (k == key::right) {
      cells.cursor_right();
    } else if (k == key::ins) {
      cells.toggle_insert();
    }
  }
}

}  // namespace

FieldResult edit_text_field(Console& con, int column, int row, int width, std::string& text,
                            int limit) {
  FieldCells cells(width, limit > 0 ? limit : width);
  cells.load_right_aligned(text);
  const FieldResult result = run_editor(con, column, row, cells, [](int) { return true; });
  if (result == FIELD_INPUT_ENDED) return result;
  // The line holds a stored value whole, so one that no key changed comes back as it went in.
  text = cells.first_run();
  draw_finished(con, column, row, cells, text);
  return result;
}

FieldResult edit_number_field(Console& con, int column, int row, int width,
                              std::int16_t& value) {
  // The decimal digits of the value (none for 0 or a negative value). A value of more digits
  // than the field gets a line that holds them all; only `width` digits can be typed.
  std::string digits;
  if (value > 0) digits = std::to_string(value);
  FieldCells cells(width, width);
  cells.load_right_aligned(digits);
  const FieldResult result = run_editor(con, column, row, cells, is_digit);
  if (result == FIELD_INPUT_ENDED) return result;
  const std::string run = cells.first_run();
  int parsed = 0;
  // A wide field could hold more than the 16-bit range; such a number stops at its top.
  if (!run.empty()) {
    const auto [end, error] = std::from_chars(run.data(), run.data() + run.size(), parsed);
    if (error != std::errc() || parsed > INT16_MAX) parsed = INT16_MAX;
  }
  value = static_cast<std::int16_t>(parsed);
  draw_finished(con, column, row, cells, run);
  return result;
}

FieldResult edit_yes_no_field(Console& con, int column, int row, bool& value) {
  std::string text = value ? "Y" : "N";
  const FieldResult result = edit_text_field(con, column, row, 1, text);
  if (result == FIELD_INPUT_ENDED) return result;
  value = !text.empty() && upper_ascii(text[0]) == 'Y';
  return result;
}

}  // namespace vx::setup
