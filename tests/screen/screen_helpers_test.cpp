// The title bar and the shadowed box, cell by cell on the memory console.
#include <string>

#include <gtest/gtest.h>

#include "checker/driver/screen_helpers.h"

namespace vx {
namespace {

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// A screen full of 'x' in light red on magenta, so that every cell a helper leaves alone shows.
MemoryConsole filled_console() {
  MemoryConsole con;
  con.textmode();
  // The console's current colours are set as well, so a helper that prints without choosing its
  // own would show it in light red on magenta.
  con.textcolor(color::light_red);
  con.textbackground(color::magenta);
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      // Written straight into the cells, without printing, so the cursor plays no part. The checks
      // for untouched cells below compare with exactly this value.
      con.screen().at(column, row) = Cell{'x', 12, 5};
    }
  }
  return con;
}

TEST(DrawTitleBar, CentresTheTextOnAFullRowOfBlackOnLightGrey) {
  struct Case {
    int length;
    int lead;  // blanks before the text: 40 - length/2 - 1
  };
  // 52 characters: 13 blanks, the banner, 15 blanks. 30 characters start in column 25.
  const Case cases[] = {{52, 13}, {30, 24}, {0, 39}, {1, 39}, {2, 38}, {79, 0}, {80, 0}};
  for (const Case& c : cases) {
    MemoryConsole con = filled_console();
    std::string text;
    // Running letters instead of one repeated character, so a text that is shifted or cut by a few
    // columns does not compare equal.
    for (int i = 0; i < c.length; ++i) text.push_back(static_cast<char>('A' + i % 26));
    draw_title_bar(con, text);
    const int trail = 80 - c.lead - c.length;
    EXPECT_EQ(con.screen().row_text(1), blanks(c.lead) + text + blanks(trail)) << c.length;
    for (int column = 1; column <= kScreenColumns; ++column) {
      EXPECT_EQ(con.screen().at(column, 1).fg, color::black) << c.length << " col " << column;
      EXPECT_EQ(con.screen().at(column, 1).bg, color::light_gray) << c.length;
    }
    // The bar fills its row up to the last column, and writing there must not wrap or scroll into
    // row 2.
    EXPECT_EQ(con.screen().row_text(2), std::string(80, 'x')) << c.length;
    EXPECT_EQ(con.foreground(), color::black);
    EXPECT_EQ(con.background(), color::light_gray);
  }
}

TEST(DrawTitleBar, TheBannersOfBothProgramsFitTheExampleCounts) {
  MemoryConsole con = filled_console();
  const std::string banner = "Vextrel Upload Duplicate Checker v1.05 (DOS build) !";
  ASSERT_EQ(banner.size(), 52u);
  draw_title_bar(con, banner);
  // row_text takes the row and then the first and last column, both included: 1 to 13 are 13
  // blanks, 14 to 65 the 52 characters of the banner, 66 to 80 the other 15.
  EXPECT_EQ(con.screen().row_text(1, 1, 13), blanks(13));
  EXPECT_EQ(con.screen().row_text(1, 14, 65), banner);
  EXPECT_EQ(con.screen().row_text(1, 66, 80), blanks(15));
  MemoryConsole con30 = filled_console();
  draw_title_bar(con30, "KELVANTO setup, thirty chars!!");
  EXPECT_EQ(con30.screen().row_text(1, 24, 25), " K");
}

TEST(DrawTitleBar, ATextLongerThanTheRowShowsItsFirst80Characters) {
  MemoryConsole con = filled_console();
  const std::string text = std::string(80, 'T') + "overflow";
  draw_title_bar(con, text);
  EXPECT_EQ(con.screen().row_text(1), std::string(80, 'T'));
  EXPECT_EQ(con.screen().row_text(2), std::string(80, 'x'));
}

// Edges are screen columns and rows counted from 1, and the frame stands on them, so all four
// belong to the box.
struct Box {
  int left, right, top, bottom, background;
};

// gtest finds this by its name and argument type and uses it to show the parameter of a failed
// case; otherwise it would print the raw bytes.
void PrintTo(const Box& b, std::ostream* os) {
  *os << "box " << b.left << ".." << b.right << " x " << b.top << ".." << b.bottom << " on "
      << b.background;
}

class DrawBox : public ::testing::TestWithParam<Box> {};

TEST_P(DrawBox, FrameInsideAndShadowAreWhereAndWhatTheyShouldBe) {
  const Box b = GetParam();
  MemoryConsole con = filled_console();
  con.window(20, 20, 30, 22);  // the box works on the full screen whatever the window was
  draw_box(con, b.left, b.right, b.top, b.bottom, b.background);
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = con.screen().at(column, row);
      const bool on_frame_row = row == b.top || row == b.bottom;
      const bool on_frame_col = column == b.left || column == b.right;
      const bool in_rows = row >= b.top && row <= b.bottom;
      const bool in_cols = column >= b.left && column <= b.right;
      std::string where = std::to_string(column) + "," + std::to_string(row);
      // Each cell falls into one class, tried in this order: frame, inside, shadow, untouched. The
      // whole screen is walked, so a stray cell anywhere fails the test.
      if (in_rows && in_cols && (on_frame_row || on_frame_col)) {
        std::uint8_t ch = 0xC4;
        // Between top and bottom the frame has only its two sides, so the corners need testing on
        // the frame rows alone. In the box 5..7 x 3..5, cell 5,3 is 0xDA, cell 6,3 stays 0xC4 and
        // cell 5,4 is 0xB3.
        if (!on_frame_row) ch = 0xB3;
        else if (row == b.top && column == b.left) ch = 0xDA;
        else if (row == b.top && column == b.right) ch = 0xBF;
        else if (row == b.bottom && column == b.left) ch = 0xC0;
        else if (row == b.bottom && column == b.right) ch = 0xD9;
        EXPECT_EQ(cell, (Cell{ch, 15, std::uint8_t(b.background)})) << "frame " << where;
      } else if (in_rows && in_cols) {
        // Only character and background are compared, as a blank does not show its foreground.
        EXPECT_EQ(cell.ch, ' ') << "inside " << where;
        EXPECT_EQ(cell.bg, b.background) << "inside " << where;
      } else if ((row == b.bottom + 1 && column >= b.left + 1 && column <= b.right + 1) ||
                 (column == b.right + 1 && row >= b.top + 1 && row <= b.bottom + 1)) {
        // The shadow is the box moved one cell right and down, as far as it sticks out. For 5..7 x
        // 3..5 it covers columns 6 to 8 of row 6 and rows 4 to 6 of column 8, while 8,3 and 5,6
        // stay untouched.
        EXPECT_EQ(cell, (Cell{0xB0, 8, 0})) << "shadow " << where;
      } else {
        EXPECT_EQ(cell, (Cell{'x', 12, 5})) << "untouched " << where;
      }
    }
  }
  // The shadow's colours remain the current ones, so a caller has to set its own before it prints
  // into the box.
  EXPECT_EQ(con.foreground(), color::dark_gray);
  EXPECT_EQ(con.background(), color::black);
  con.gotoxy(1, 1);  // the full screen is the window again
  EXPECT_EQ(con.cursor_column(), 1);
  EXPECT_EQ(con.cursor_row(), 1);
  // The window set before the call is 11 columns wide and 3 rows high; column 80 can be reached
  // only if it is gone.
  con.gotoxy(80, 25);
  EXPECT_EQ(con.cursor_column(), 80);
}

// The box that ends in column 79 puts its shadow in column 80, the last one, and the box 5..7 x
// 3..5 has a single cell inside.
INSTANTIATE_TEST_SUITE_P(Boxes, DrawBox,
                         ::testing::Values(Box{3, 77, 5, 20, color::black},   // progress screen
                                           Box{10, 75, 5, 15, color::black},  // help window
                                           Box{20, 60, 8, 14, color::blue},
                                           Box{1, 79, 2, 23, color::light_gray},
                                           Box{5, 7, 3, 5, color::red}));

TEST(DrawBoxLayout, TheProgressScreensBoxReadsAsTheLayoutSays) {
  MemoryConsole con;
  con.textmode();
  draw_box(con, 3, 77, 5, 20, color::black);
  // Columns 4 to 76 lie between the corners, which makes 73 line characters. row_text gives the
  // box characters as UTF-8, so the text is compared with Unicode escapes and not with the cell
  // bytes.
  const std::string h = [] { std::string s; for (int i = 0; i < 73; ++i) s += "\u2500"; return s; }();
  EXPECT_EQ(con.screen().row_text(5, 3, 78), "\u250C" + h + "\u2510 ");
  EXPECT_EQ(con.screen().row_text(6, 3, 78), "\u2502" + blanks(73) + "\u2502\u2591");
  EXPECT_EQ(con.screen().row_text(20, 3, 78), "\u2514" + h + "\u2518\u2591");
  std::string shade;
  for (int i = 0; i < 75; ++i) shade += "\u2591";
  EXPECT_EQ(con.screen().row_text(21, 3, 78), " " + shade);
  EXPECT_EQ(con.screen().row_text(22), blanks(80));
}

TEST(DrawBoxEdges, ABoxWithoutInsideOrAtTheScreenEdgeStaysOnItsCells) {
  // Two columns wide: no inside to clear, and the whole screen must not be wiped.
  MemoryConsole con = filled_console();
  draw_box(con, 10, 11, 5, 6, color::blue);
  EXPECT_EQ(con.screen().row_text(5, 9, 13), "x\u250C\u2510xx");
  // Both rows are frame rows. The shadow adds column 12 in row 6 and columns 11 and 12 in row 7.
  EXPECT_EQ(con.screen().row_text(6, 9, 13), "x\u2514\u2518\u2591x");
  EXPECT_EQ(con.screen().row_text(7, 9, 13), "xx\u2591\u2591x");
  EXPECT_EQ(con.screen().row_text(4), std::string(80, 'x'));
  // At the right edge the shadow column is off the screen and is left out.
  MemoryConsole edge = filled_console();
  draw_box(edge, 70, 80, 2, 6, color::black);
  // Columns 71 to 79 are the nine blanks inside, and the frame's right side stands in column 80.
  EXPECT_EQ(edge.screen().row_text(3, 69, 80), "x\u2502" + blanks(9) + "\u2502");
  // The shadow row is cut as well: it would run from column 71 to 81 and ends at 80. Column 70
  // lies left of its start and keeps its x.
  EXPECT_EQ(edge.screen().at(71, 7), (Cell{0xB0, 8, 0}));
  EXPECT_EQ(edge.screen().at(80, 7), (Cell{0xB0, 8, 0}));
  EXPECT_EQ(edge.screen().at(70, 7), (Cell{'x', 12, 5}));
  EXPECT_EQ(edge.screen().row_text(8), std::string(80, 'x'));
  EXPECT_EQ(edge.screen().row_text(1), std::string(80, 'x'));
}

}  // namespace
}  // namespace vx
