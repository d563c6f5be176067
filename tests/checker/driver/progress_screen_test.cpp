// The checker's progress screen, cell by cell on the memory console.
#include "checker/driver/progress_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "checker/driver/program_text.h"

namespace vx {
namespace {

// The run screen as its layout table describes it, before any label is written.
Cell expected_frame_cell(int column, int row) {
  const std::string& banner = program_banner();
  if (row == 1) {
    // Integer division centres the banner: 78 characters give 40 - 39 = 1, so it fills columns 1
    // to 78 and the rest of the row is blank in the same colours.
    const int start = 40 - static_cast<int>(banner.size()) / 2;   // pad - 1 blanks before it
    const int i = column - start;
    const char ch = (i >= 0 && i < static_cast<int>(banner.size())) ? banner[i] : ' ';
    return {static_cast<std::uint8_t>(ch), color::black, color::light_gray};
  }
  // The order of the tests matters: box, then shadow, then background. The regions overlap, since
  // rows 2 to 23 of the background take in both others, so testing it first would hide them.
  const bool in_box_rows = row >= 5 && row <= 20;
  const bool in_box_cols = column >= 3 && column <= 77;
  if (in_box_rows && in_box_cols) {
    const bool edge_row = row == 5 || row == 20;
    const bool edge_col = column == 3 || column == 77;
    if (edge_row && edge_col) {
      // The row picks the pair and the column picks within it: row 5, column 77 gives 0xBF, and
      // row 20, column 3 gives 0xC0.
      const std::uint8_t corner = row == 5 ? (column == 3 ? 0xDA : 0xBF) : (column == 3 ? 0xC0 : 0xD9);
      return {corner, color::white, color::black};
    }
    if (edge_row) return {0xC4, color::white, color::black};
    if (edge_col) return {0xB3, color::white, color::black};
    // The foreground 0 is a filler that must not be compared; FrameCellByCell checks just the
    // character and background here.
    return {' ', 0, color::black};   // inside: only the background is fixed
  }
  // The shadow is the box moved one cell right and one down: columns 3 to 77 become 4 to 78, rows
  // 5 to 20 become 6 to 21. Only the strip the box does not cover shows.
  if ((row == 21 && column >= 4 && column <= 78) || (column == 78 && row >= 6 && row <= 21)) {
    return {0xB0, color::dark_gray, color::black};
  }
  if (row >= 2 && row <= 23) return {0xB0, color::black, color::blue};
  return {' ', color::light_gray, color::black};   // rows 24 and 25 as text mode left them
}

// One cell in from the box's edges on each side, so the edges themselves still get the full
// comparison.
bool inside_box(int column, int row) { return column >= 4 && column <= 76 && row >= 6 && row <= 19; }

TEST(ProgressScreen, StartScreen) {
  MemoryConsole con;
  show_start_screen(con);
  EXPECT_EQ(con.cursor_type(), CursorShape::hidden);
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = con.screen().at(column, row);
      EXPECT_EQ(cell.bg, color::black) << column << "," << row;
      // The message's 24 cells, columns 23 to 46 of row 12, are left out here and checked as text
      // after the loop.
      if (row != 12 || column < 23 || column >= 23 + 24) {
        EXPECT_EQ(cell.ch, ' ') << column << "," << row;
      }
    }
  }
  EXPECT_EQ(con.screen().row_text(12, 23, 46), "Scanning your system....");
  EXPECT_EQ(con.screen().at(23, 12).fg, color::light_gray);
}

TEST(ProgressScreen, FrameCellByCell) {
  MemoryConsole con;
  show_start_screen(con);
  // Drawn over the start screen on purpose: its message lies inside the box, so the blanks
  // expected there also prove that the frame erased it.
  draw_run_frame(con);
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell want = expected_frame_cell(column, row);
      const Cell& got = con.screen().at(column, row);
      if (inside_box(column, row)) {
        EXPECT_EQ(got.ch, ' ') << column << "," << row;
        EXPECT_EQ(got.bg, color::black) << column << "," << row;
      } else {
        EXPECT_EQ(got, want) << "cell " << column << "," << row << " ch " << int(got.ch);
      }
    }
  }
  EXPECT_EQ(con.cursor_type(), CursorShape::hidden);
  // The colours left behind are part of the result: the labels drawn next are expected in white on
  // black too.
  EXPECT_EQ(con.foreground(), color::white);
  EXPECT_EQ(con.background(), color::black);
}

TEST(ProgressScreen, LabelsAtTheirPositions) {
  MemoryConsole con;
  show_start_screen(con);
  draw_run_frame(con);
  draw_run_labels(con);
  const struct {
    int column, row;
    const char* text;
  } labels[] = {{5, 7, "Dir: "}, {5, 8, "File: "}, {5, 10, "Files scanned: "}, {5, 11, "Duplicates: "}};
  for (const auto& l : labels) {
    // The last column is inclusive: "Dir: " at column 5 ends at 9, so the directory's name starts
    // at column 10.
    const int last = l.column + static_cast<int>(std::string(l.text).size()) - 1;
    EXPECT_EQ(con.screen().row_text(l.row, l.column, last), l.text);
    for (int column = l.column; column <= last; ++column) {
      EXPECT_EQ(con.screen().at(column, l.row).fg, color::white) << l.text;
      EXPECT_EQ(con.screen().at(column, l.row).bg, color::black) << l.text;
    }
  }
  // The frame around the labels is untouched.
  EXPECT_EQ(con.screen().at(4, 7).ch, ' ');
  EXPECT_EQ(con.screen().at(3, 7).ch, 0xB3);
}

TEST(ProgressScreen, DirectoryIsCutToSixtyCharactersAndBlankedToColumn76) {
  MemoryConsole con;
  draw_run_frame(con);
  draw_run_labels(con);
  show_directory(con, "C:\\A\\B\\CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC");
  const std::string first60 = std::string("C:\\A\\B\\") + std::string(53, 'C');
  // Columns 10 to 70 are 61 cells: the 60 characters kept, 7 of the prefix and 53 letters, plus a
  // backslash added after the cut.
  EXPECT_EQ(con.screen().row_text(7, 10, 70), first60 + "\\");
  EXPECT_EQ(con.screen().row_text(7, 71, 76), std::string(6, ' '));
  EXPECT_EQ(con.screen().at(77, 7).ch, 0xB3);   // the box's edge stays

  // A shorter directory afterwards blanks what the longer one left.
  show_directory(con, "C:\\FILES");
  // The 72 cells are 5 for the label, 9 for the name with its backslash and 58 blanks.
  EXPECT_EQ(con.screen().row_text(7, 5, 76), "Dir: C:\\FILES\\" + std::string(58, ' '));
}

TEST(ProgressScreen, BlanksStopAtColumn76AndNeverFollowAWrappedName) {
  const struct {
    int column;        // where the name starts on row 8
    int length;
    int blanks_from;   // first column blanked, 0 for none
  } cases[] = {{11, 12, 23}, {11, 66, 77 /* none: starts past 76 */}, {11, 69, 0}, {11, 75, 0}};
  for (const auto& c : cases) {
    MemoryConsole con;
    for (int column = 1; column <= 80; ++column) {
      // Filler letters that differ from a blank and from the name show exactly which cells were
      // written, on this row and on the one a long name wraps to.
      con.screen().at(column, 8).ch = 'x';
      con.screen().at(column, 9).ch = 'y';
    }
    con.gotoxy(c.column, 8);
    con.cputs(std::string(static_cast<std::size_t>(c.length), 'N'));
    // The call gets no name length, so it has to come straight after the name is written, while
    // the cursor still stands at its end.
    blank_to_line_end(con, kFileRow);
    const int end = c.column + c.length;   // first column after the name (81+: wrapped)
    // A wrapped name skips this loop, as no cell of row 8 is left after it. With length 69 the end
    // is column 80, past 76, so that cell must keep its 'x'.
    for (int column = end; column <= 80 && end <= 80; ++column) {
      const char want = column <= 76 ? ' ' : 'x';
      EXPECT_EQ(con.screen().at(column, 8).ch, want) << c.length << " col " << column;
    }
    // A name of 75 from column 11 puts 70 characters on row 8 and 5 on row 9: the end is 86, and
    // 86 - 81 = 5, so columns 6 to 80 must still hold the filler.
    EXPECT_EQ(con.screen().row_text(9, 1 + (end > 81 ? end - 81 : 0), 80),
              std::string(static_cast<std::size_t>(80 - (end > 81 ? end - 81 : 0)), 'y'))
        << c.length;
  }
}

TEST(ProgressScreen, CountersGoToTheirColumns) {
  MemoryConsole con;
  draw_run_frame(con);
  draw_run_labels(con);
  show_processed(con, 3);
  show_dupes(con, 12);
  EXPECT_EQ(con.screen().row_text(10, 5, 24), "Files scanned:      ");
  // Numbers are left-aligned at a fixed column, 25 here and 22 for the duplicates, so a longer one
  // grows to the right and the label stays clear.
  EXPECT_EQ(con.screen().row_text(10, 25, 26), "3 ");
  EXPECT_EQ(con.screen().row_text(11, 5, 21), "Duplicates:      ");
  EXPECT_EQ(con.screen().row_text(11, 22, 24), "12 ");
  show_processed(con, 123456);
  EXPECT_EQ(con.screen().row_text(10, 25, 30), "123456");
}

TEST(ProgressScreen, ControlBytesInNamesCannotMoveTheCursor) {
  // Each control byte is replaced by one character, so the text keeps its length and the columns
  // worked out from it still hold.
  EXPECT_EQ(screen_safe("A\rB\nC\bD\aE"), "A?B?C?D?E");
  EXPECT_EQ(screen_safe("README.TXT"), "README.TXT");
}

}  // namespace
}  // namespace vx
