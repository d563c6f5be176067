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

void draw_cells(Console& con, int column, int row, const FieldCells& cells) {
  con.gotoxy(column, row);
  con.cputs(cells.shown());
}

// The editing loop both editors share. `accepts` tells which printable keys can be typed.
// Returns the result and whether any cell changed; `cells` holds the final state.
template <typename Accepts>
FieldResult run_editor(Console& con, int column, int row, FieldCells& cells, Accepts accepts,
                       bool& changed) {
  con.set_cursor_type(CursorShape::normal);
  changed = false;
  bool first = true;
  for (;;) {
    draw_cells(con, column, row, cells);
    con.gotoxy(column + cells.cursor(), row);
    const int k = read_key(con);
    if (k == kEndOfInput) return FIELD_INPUT_ENDED;
    if (first && is_printable(k) && accepts(k)) {
      cells.clear();
      changed = true;
    }
    first = false;
    if (const int result = field_result_for_key(k); result != 0) {
      return static_cast<FieldResult>(result);
    }
    if (is_printable(k)) {
      if (accepts(k)) changed |= cells.type(static_cast<char>(k));
    } else if (k == key::backspace) {
      changed |= cells.backspace();
    } else if (k == key::del) {
      changed |= cells.del();
    } else if (k == key::left) {
      cells.cursor_left();
    } else if (k == key::right) {
      cells.cursor_right();
    } else if (k == key::ins) {
      cells.toggle_insert();
    }
  }
}

void finish(Console& con, int column, int row, int width, const std::string& value) {
  FieldCells shown(width, width);
  shown.load_right_aligned(value);
  draw_cells(con, column, row, shown);
  con.set_cursor_type(CursorShape::hidden);
}

}  // namespace

FieldResult edit_text_field(Console& con, int column, int row, int width, std::string& text,
                            int limit) {
  FieldCells cells(width, limit > 0 ? limit : width);
  cells.load_right_aligned(text);
  bool changed = false;
  const FieldResult result =
      run_editor(con, column, row, cells, [](int) { return true; }, changed);
  if (result == FIELD_INPUT_ENDED) return result;
  if (changed || static_cast<int>(text.size()) <= width) text = cells.first_run();
  finish(con, column, row, width, text);
  return result;
}

FieldResult edit_number_field(Console& con, int column, int row, int width,
                              std::int16_t& value) {
  // Digits: the smallest d up to the width with value < 10^d, else the width.
  std::string digits;
  if (value > 0) digits = std::to_string(value);
  const bool too_long = static_cast<int>(digits.size()) > width;
  FieldCells cells(width, width);
  cells.load_right_aligned(too_long ? digits.substr(0, static_cast<std::size_t>(width))
                                    : digits);
  bool changed = false;
  const FieldResult result = run_editor(con, column, row, cells, is_digit, changed);
  if (result == FIELD_INPUT_ENDED) return result;
  if (changed || !too_long) {
    const std::string run = cells.first_run();
    int parsed = 0;
    // A wide field could hold more than the 16-bit range; such a number stops at its top.
    if (!run.empty()) {
      const auto [end, error] = std::from_chars(run.data(), run.data() + run.size(), parsed);
      if (error != std::errc() || parsed > INT16_MAX) parsed = INT16_MAX;
    }
    value = static_cast<std::int16_t>(parsed);
  }
  FieldCells shown(width, width);
  shown.load_right_aligned(cells.first_run());
  draw_cells(con, column, row, shown);
  con.set_cursor_type(CursorShape::hidden);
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
