// The page navigation table.
#include "setup/navigation.h"

#include <gtest/gtest.h>

namespace vx::setup {
namespace {

// One call of navigate: the page and field before it, what the field editor returned, the number
// of fields on the page, and the state expected afterwards.
struct Case {
  int page, field;
  FieldResult result;
  int fields;
  PageStep step;
  int page_after, field_after;
};

TEST(Navigate, ActsOnEveryResultAsEveryPageDoes) {
  // Pages wrap within 1 to 4 and keep the field number; fields wrap within 1 to `fields` and keep
  // the page. On page 2, Up from field 1 gives 10.
  const Case cases[] = {
      {1, 3, FIELD_NEXT_PAGE, 12, PageStep::leave, 2, 3},
      {4, 1, FIELD_NEXT_PAGE, 3, PageStep::leave, 1, 1},     // after the last, the first
      {1, 1, FIELD_PREV_PAGE, 12, PageStep::leave, 4, 1},    // before the first, the last
      {3, 2, FIELD_PREV_PAGE, 3, PageStep::leave, 2, 2},
      {3, 2, FIELD_FIRST_PAGE, 3, PageStep::leave, 1, 2},
      {2, 2, FIELD_LAST_PAGE, 10, PageStep::leave, 4, 2},
      {3, 2, FIELD_MENU, 3, PageStep::leave, 0, 2},
      {1, 5, FIELD_NEXT, 12, PageStep::stay, 1, 6},
      {1, 12, FIELD_NEXT, 12, PageStep::stay, 1, 1},
      {2, 10, FIELD_DOWN, 10, PageStep::stay, 2, 1},
      {3, 1, FIELD_PREV, 3, PageStep::stay, 3, 3},
      {4, 2, FIELD_UP, 3, PageStep::stay, 4, 1},
      {2, 1, FIELD_UP, 10, PageStep::stay, 2, 10},
      {2, 7, FIELD_HELP, 10, PageStep::help, 2, 7},
      {2, 7, FIELD_INPUT_ENDED, 10, PageStep::quit, 2, 7},
  };
  for (const Case& c : cases) {
    SetupState state;
    state.page = c.page;
    state.field = c.field;
    // Set beforehand because the flag starts out false, and a reset would otherwise go unnoticed.
    state.archive_menu = true;
    EXPECT_EQ(navigate(state, c.result, c.fields), c.step) << c.page << " " << c.result;
    EXPECT_EQ(state.page, c.page_after) << c.page << " " << c.result;
    EXPECT_EQ(state.field, c.field_after) << c.page << " " << c.result;
    EXPECT_TRUE(state.archive_menu) << "paging leaves the menu choice alone";
  }
}

TEST(FieldCountOfPage, TwelveTenThreeThree) {
  // These counts are the limits at which the table above expects fields to wrap.
  EXPECT_EQ(field_count_of_page(1), 12);
  EXPECT_EQ(field_count_of_page(2), 10);
  EXPECT_EQ(field_count_of_page(3), 3);
  EXPECT_EQ(field_count_of_page(4), 3);
}

}  // namespace
}  // namespace vx::setup
