/*
 * Turns the result of a field edit into a new page or field number in the shared state, and tells
 * the page's loop whether to stay, leave, show help or end. Pages and fields count from 1, because
 * page 0 stands for the menu.
 */
#include "setup/navigation.h"

namespace vx::setup {

int field_count_of_page(int page) {
  switch (page) {
    case kPageArchivers: return 12;
    case kPageExtensions: return 10;
    default: return 3;
  }
}

PageStep navigate(SetupState& state, FieldResult result, int field_count) {
  switch (result) {
    case FIELD_NEXT_PAGE:
      // With a page_count of 4, page 4 goes on to 1 and page 2 to 3.
      state.page = state.page >= state.page_count ? 1 : state.page + 1;
      return PageStep::leave;
    case FIELD_PREV_PAGE:
      state.page = state.page <= 1 ? state.page_count : state.page - 1;
      return PageStep::leave;
    case FIELD_FIRST_PAGE:
      state.page = 1;
      return PageStep::leave;
    case FIELD_LAST_PAGE:
      state.page = state.page_count;
      return PageStep::leave;
    case FIELD_MENU:
      state.page = 0;
      return PageStep::leave;
    case FIELD_NEXT:
    case FIELD_DOWN:
      state.field = state.field >= field_count ? 1 : state.field + 1;
      return PageStep::stay;
    case FIELD_PREV:
    case FIELD_UP:
      state.field = state.field <= 1 ? field_count : state.field - 1;
      return PageStep::stay;
    case FIELD_HELP:
      return PageStep::help;
    case FIELD_INPUT_ENDED:
      return PageStep::quit;
  }
  // A result without a case above leaves page and field unchanged.
  return PageStep::stay;
}

}  // namespace vx::setup
