// The cell buffer: addressing, row text and the whole-screen text the headless backend prints.
#include <gtest/gtest.h>

#include "platform/console/console.h"

namespace vx {
namespace {

// Sets only the characters and leaves the colours alone. The column runs on without wrapping to
// the next row, so text has to fit in its row.
void put(ScreenBuffer& s, int column, int row, std::string_view text) {
  for (char c : text) s.at(column++, row).ch = static_cast<std::uint8_t>(c);
}

TEST(ScreenBuffer, StartsAsLightGreyBlanksOnBlack) {
  ScreenBuffer s;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      // The cell holds the character, then foreground 7 and background 0. ASSERT stops at the
      // first wrong cell instead of reporting up to 2000.
      ASSERT_EQ(s.at(column, row), (Cell{' ', 7, 0})) << column << "," << row;
    }
  }
  EXPECT_EQ(s.text(), "");
}

TEST(ScreenBuffer, CellsAreAddressedByColumnThenRow) {
  ScreenBuffer s;
  s.at(1, 1).ch = 'a';
  s.at(80, 1).ch = 'b';
  s.at(1, 25).ch = 'c';
  s.at(80, 25).ch = 'd';
  EXPECT_EQ(s.row_text(1), "a" + std::string(78, ' ') + "b");
  EXPECT_EQ(s.row_text(25), "c" + std::string(78, ' ') + "d");
  EXPECT_EQ(s.row_text(2), std::string(80, ' '));
}

TEST(ScreenBuffer, OutsideTheScreenNothingIsChanged) {
  ScreenBuffer s;
  const ScreenBuffer before = s;
  const int outside[][2] = {{0, 1}, {81, 1}, {1, 0}, {1, 26}, {-5, -5}, {81, 26}};
  for (const auto& p : outside) {
    s.at(p[0], p[1]).ch = 'X';
    // as_const picks the read-only overload, which has to give a default cell for a place outside
    // the screen.
    EXPECT_EQ(std::as_const(s).at(p[0], p[1]), Cell{}) << p[0] << "," << p[1];
    // The writable overload lends out a scratch cell there. It must be blank again on each call,
    // or the 'X' just written would show up in a later read.
    EXPECT_EQ(s.at(p[0], p[1]).ch, ' ') << "scratch cell kept a write";
  }
  EXPECT_EQ(s.text(), before.text());
}

TEST(ScreenBuffer, RowTextTakesAClampedRangeAsUtf8) {
  ScreenBuffer s;
  put(s, 3, 5, "\xDA\xC4\xBF ok");
  struct Case {
    int row, first, last;
    std::string expected;
  };
  // Columns are cut to 1..80: -3..4 becomes 1..4, two blanks and two line characters, and 79..200
  // becomes the last two blanks. A first column beyond the last, or a row off the screen, gives an
  // empty string.
  const Case cases[] = {
      {5, 3, 5, "\u250C\u2500\u2510"},
      {5, 6, 8, " ok"},
      {5, 8, 8, "k"},
      {5, 9, 8, ""},
      {5, -3, 4, "  \u250C\u2500"},
      {5, 79, 200, "  "},
      {0, 1, 80, ""},
      {26, 1, 80, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s.row_text(c.row, c.first, c.last), c.expected)
        << "row " << c.row << " " << c.first << ".." << c.last;
  }
}

TEST(ScreenBuffer, TextCutsTrailingBlanksAndTrailingEmptyRows) {
  ScreenBuffer s;
  put(s, 1, 1, "first   ");
  put(s, 5, 3, "\xB0\xB0");
  s.at(10, 3).ch = 0;  // a NUL shows as a blank and is cut like one
  put(s, 1, 4, "   ");
  // Row 2 is empty but stays as a line because row 3 has text; row 4 holds only blanks and goes
  // with the empty rows below it.
  EXPECT_EQ(s.text(), "first\n\n    \u2591\u2591\n");
}

TEST(ScreenBuffer, TextKeepsAFullLastRow) {
  ScreenBuffer s;
  for (int column = 1; column <= kScreenColumns; ++column) s.at(column, 25).ch = 0xDB;
  std::string expected(24, '\n');
  // The block is three bytes in UTF-8, so it is appended as a string 80 times; the repeating
  // constructor takes a single char.
  for (int i = 0; i < kScreenColumns; ++i) expected += "\u2588";
  expected += "\n";
  EXPECT_EQ(s.text(), expected);
}

}  // namespace
}  // namespace vx
