// The backdrop and the page key bar, cell by cell.
#include "setup/toolkit.h"

#include <gtest/gtest.h>

#include <string>

namespace vx::setup {
namespace {

TEST(DrawBackdrop, BlackScreenWithLightRedShadeOnBlueOverRows2To23) {
  MemoryConsole con;
  con.textmode();
  // These two cells lie in rows 1 and 24, just outside the shaded area, so they stay visible
  // unless the whole screen is cleared first. The visible cursor likewise proves that drawing
  // hides it.
  con.screen().at(5, 1) = Cell{'x', 3, 4};
  con.screen().at(5, 24) = Cell{'x', 3, 4};
  con.set_cursor_type(CursorShape::normal);
  draw_backdrop(con);
  EXPECT_EQ(con.cursor_type(), CursorShape::hidden);
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& c = con.screen().at(column, row);
      if (row >= 2 && row <= 23) {
        EXPECT_EQ(c, (Cell{0xB0, color::light_red, color::blue})) << column << "," << row;
      } else {
        EXPECT_EQ(c.ch, ' ') << column << "," << row;
        EXPECT_EQ(c.bg, color::black) << column << "," << row;
      }
    }
  }
}

TEST(DrawPageKeyBar, FillsRow24WithKeyCapsAndLegends) {
  MemoryConsole con;
  con.textmode();
  draw_page_key_bar(con);
  // The adjacent literals join into one string, alternating legend and key cap: 15 + 4 + 8 + 6 +
  // 14 + 6 + 17 + 5 + 5 = 80 columns.
  const std::string expected =
      "               " " F1 " " Help   " " PgDn " " Next Page    " " PgUp "
      " Previous Page   " " Esc " " Menu";
  ASSERT_EQ(expected.size(), 80u);
  EXPECT_EQ(con.screen().row_text(24), expected);
  // Key caps black on light grey, the rest white on black.
  struct Span {
    // Columns count from 1 and both ends are included. The spans follow the string pieces above
    // without a gap.
    int first, last;
    bool cap;
  };
  const Span spans[] = {{1, 15, false},  {16, 19, true},  {20, 27, false}, {28, 33, true},
                        {34, 47, false}, {48, 53, true},  {54, 70, false}, {71, 75, true},
                        {76, 80, false}};
  for (const Span& s : spans) {
    for (int column = s.first; column <= s.last; ++column) {
      const Cell& c = con.screen().at(column, 24);
      EXPECT_EQ(c.fg, s.cap ? color::black : color::white) << column;
      EXPECT_EQ(c.bg, s.cap ? color::light_gray : color::black) << column;
    }
  }
  // The bar fills row 24 to its last column, and nothing may spill over into row 25.
  EXPECT_EQ(con.screen().row_text(25), std::string(80, ' '));
}

}  // namespace
}  // namespace vx::setup
