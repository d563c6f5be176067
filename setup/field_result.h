#pragma once
// The code a field editor returns to the page that called it. Every page gives each code the
// same meaning (setup/navigation.h).

namespace vx::setup {

enum FieldResult : int {
  // Not a key: the key source has ended (headless input at its end). The program then ends
  // without saving.
  FIELD_INPUT_ENDED = 0,
  FIELD_NEXT_PAGE = 1,    // PgDn
  FIELD_PREV_PAGE = 2,    // PgUp
  FIELD_NEXT = 3,         // Tab, Enter
  FIELD_PREV = 4,         // Shift-Tab
  FIELD_MENU = 5,         // Esc
  FIELD_FIRST_PAGE = 6,   // Alt-W (not Home)
  FIELD_LAST_PAGE = 7,    // End
  FIELD_HELP = 8,         // F1
  FIELD_DOWN = 9,         // cursor down
  FIELD_UP = 10,          // cursor up
};

// The result that a key finishes a field with, or 0 when the key does not finish one.
// kEndOfInput is not a key; the editors handle it themselves.
int field_result_for_key(int key);

}  // namespace vx::setup
