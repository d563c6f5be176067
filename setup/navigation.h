#pragma once
// What a page does with the result of its field editor: the same for every page.

#include "setup/field_result.h"
#include "setup/setup_state.h"

namespace vx::setup {

enum class PageStep {
  stay,       // same page, `field` moved (or not): no redraw
  leave,      // `page` changed (another page or the menu): the main loop draws anew
  help,       // show the help topic of the current field
  quit,       // the key source has ended
};

// Applies `result` to `state` for a page of `field_count` fields: paging with wrap over
// state.page_count, Esc to the menu (page 0; `archive_menu` is left as it is, so Esc returns
// to the menu the pages were entered from), field moves with wrap.
PageStep navigate(SetupState& state, FieldResult result, int field_count);

// Number of fields of a page: 12, 10, 3, 3.
int field_count_of_page(int page);

}  // namespace vx::setup
