// Conio behaviour, one suite for every backend that runs in-process: two backends that answer
// the same call differently fail here.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/console/console_backends.h"

namespace vx {
namespace {

using testing::ConsoleBackend;

// Typed fixture: the test bodies below are compiled once for each backend and reach its members
// through this->, because the base class depends on the template parameter.
template <class Backend>
class ConsoleConformance : public ::testing::Test {
 protected:
  std::unique_ptr<Console> make(const std::string& keys = "") {
    auto con = backend_.make(keys);
    if (con == nullptr) ADD_FAILURE() << "the backend could not start";
    // Puts every console in one known state, so a test can count on the full-screen window, light
    // grey on black and the cursor at 1,1.
    con->textmode();
    return con;
  }
  // Held by the fixture, so it outlives the consoles, which are locals of the test bodies; a
  // backend may close the descriptors they use in its destructor.
  Backend backend_;
};

using Backends = ::testing::Types<testing::MemoryBackend, testing::HeadlessBackend,
                                  testing::TerminalBackend>;
// A backend added to the list above gets the whole suite without any other change here.
TYPED_TEST_SUITE(ConsoleConformance, Backends);

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

TYPED_TEST(ConsoleConformance, TextmodeResetsWindowColoursCursorAndScreen) {
  auto con = this->make();
  con->window(10, 10, 20, 12);
  con->textcolor(color::yellow);
  con->textbackground(color::blue);
  con->set_cursor_type(CursorShape::hidden);
  con->cputs("junk");
  con->textmode();
  EXPECT_EQ(con->foreground(), color::light_gray);
  EXPECT_EQ(con->background(), color::black);
  EXPECT_EQ(con->cursor_type(), CursorShape::normal);
  EXPECT_EQ(con->wherex(), 1);
  EXPECT_EQ(con->wherey(), 1);
  EXPECT_EQ(con->screen().text(), "");
  // This cell held the 'j' of "junk" in yellow on blue, so its colours must be reset as well as
  // its character.
  EXPECT_EQ(con->screen().at(10, 10), (Cell{' ', 7, 0}));
  con->gotoxy(80, 25);  // the full screen is the window again
  EXPECT_EQ(con->cursor_column(), 80);
  EXPECT_EQ(con->cursor_row(), 25);
}

TYPED_TEST(ConsoleConformance, TextGoesToTheCursorInTheCurrentColours) {
  auto con = this->make();
  con->gotoxy(5, 7);
  con->textcolor(color::white);
  con->textbackground(color::blue);
  con->cputs("Dir: ");
  // Only the foreground changes here; the shade below must still get the blue background.
  con->textcolor(color::light_red);
  con->putch(0xB0);
  // row_text takes inclusive columns and gives UTF-8: "Dir: " fills 5 to 9, and the byte 0xB0 in
  // column 10 reads as U+2591.
  EXPECT_EQ(con->screen().row_text(7, 5, 10), "Dir: \u2591");
  EXPECT_EQ(con->screen().at(5, 7), (Cell{'D', 15, 1}));
  EXPECT_EQ(con->screen().at(10, 7), (Cell{0xB0, 12, 1}));
  // The cell after the text keeps the colours of textmode: a colour change affects cells written
  // later, not the screen.
  EXPECT_EQ(con->screen().at(11, 7), (Cell{' ', 7, 0}));
  EXPECT_EQ(con->wherex(), 11);
  EXPECT_EQ(con->wherey(), 7);
}

TYPED_TEST(ConsoleConformance, ColoursKeepTheirConioBits) {
  struct Case {
    int fg_in, bg_in, fg, bg;
  };
  // The foreground keeps its low four bits and the background its low three: 20 becomes 4 and 142
  // becomes 14, while background 8 becomes 0 and 9 becomes 1.
  const Case cases[] = {{0, 0, 0, 0}, {15, 7, 15, 7}, {8, 8, 8, 0}, {16 + 4, 9, 4, 1},
                        {128 + 14, 15, 14, 7}};
  auto con = this->make();
  for (const Case& c : cases) {
    con->textcolor(c.fg_in);
    con->textbackground(c.bg_in);
    EXPECT_EQ(con->foreground(), c.fg) << c.fg_in;
    EXPECT_EQ(con->background(), c.bg) << c.bg_in;
    con->gotoxy(1, 1);
    con->putch('x');
    EXPECT_EQ(con->screen().at(1, 1), (Cell{'x', std::uint8_t(c.fg), std::uint8_t(c.bg)}));
  }
}

TYPED_TEST(ConsoleConformance, TextWrapsAtTheWindowsRightEdge) {
  auto con = this->make();
  con->window(10, 5, 20, 8);
  con->cputs("ABCDEFGHIJKLMNOPQRSTUVWXY");  // 25 characters in an 11-column window
  // Columns 9 to 21 take in one column on each side of the window, so text spilling over either
  // edge would show. The 25 letters split into 11, 11 and 3, which leaves the cursor in column 4
  // of the third row.
  EXPECT_EQ(con->screen().row_text(5, 9, 21), " ABCDEFGHIJK ");
  EXPECT_EQ(con->screen().row_text(6, 9, 21), " LMNOPQRSTUV ");
  EXPECT_EQ(con->screen().row_text(7, 9, 21), " WXY" + blanks(9));
  EXPECT_EQ(con->wherex(), 4);
  EXPECT_EQ(con->wherey(), 3);
}

TYPED_TEST(ConsoleConformance, AFullRowThenCarriageReturnStartsTheNextRow) {
  // The progress screen's backdrop: 22 rows of 80 shades, each followed by "\r".
  auto con = this->make();
  con->textcolor(color::black);
  con->textbackground(color::blue);
  con->gotoxy(1, 2);
  // The 80th shade moves the cursor to column 1 of the next row at once, so the "\r" has nothing
  // left to do. If the wrap waited for the next character, "\r" would go back to the start of the
  // same row and each pass would overwrite the last.
  for (int i = 0; i < 22; ++i) {
    con->cputs(std::string(80, '\xB0'));
    con->cputs("\r");
  }
  std::string shades;
  for (int i = 0; i < 80; ++i) shades += "\u2591";
  EXPECT_EQ(con->screen().row_text(1), blanks(80));
  for (int row = 2; row <= 23; ++row) EXPECT_EQ(con->screen().row_text(row), shades) << row;
  EXPECT_EQ(con->screen().row_text(24), blanks(80));
  EXPECT_EQ(con->screen().at(80, 23), (Cell{0xB0, 0, 1}));
  EXPECT_EQ(con->wherex(), 1);
  EXPECT_EQ(con->wherey(), 24);
}

TYPED_TEST(ConsoleConformance, ControlCharactersMoveTheCursor) {
  struct Case {
    std::string text;
    int x, y;              // cursor after, window-relative
    std::string row2, row3;  // window rows 2 and 3 (screen columns 11..20)
  };
  // "\n" moves down and keeps the column, so the X after "abc" lands in column 4. "\b" moves left
  // without erasing and stops at column 1. "\a" takes no cell, while a 0 byte takes one that reads
  // as a blank; its string needs an explicit length, or it would end at the 0.
  const Case cases[] = {
      {"abc\rX", 2, 2, "Xbc" + blanks(7), blanks(10)},
      {"abc\nX", 5, 3, "abc" + blanks(7), blanks(3) + "X" + blanks(6)},
      {"abc\r\nX", 2, 3, "abc" + blanks(7), "X" + blanks(9)},
      {"abc\b\bX", 3, 2, "aXc" + blanks(7), blanks(10)},
      {"\b\bX", 2, 2, "X" + blanks(9), blanks(10)},
      {"a\ab", 3, 2, "ab" + blanks(8), blanks(10)},
      {std::string("a\0b", 3), 4, 2, "a b" + blanks(7), blanks(10)},
  };
  for (const Case& c : cases) {
    auto con = this->make();
    // Ten columns wide from screen row 4, so window rows 2 and 3 are screen rows 5 and 6.
    con->window(11, 4, 20, 8);
    con->gotoxy(1, 2);
    con->cputs(c.text);
    EXPECT_EQ(con->wherex(), c.x) << c.text;
    EXPECT_EQ(con->wherey(), c.y) << c.text;
    EXPECT_EQ(con->screen().row_text(5, 11, 20), c.row2) << c.text;
    EXPECT_EQ(con->screen().row_text(6, 11, 20), c.row3) << c.text;
  }
}

TYPED_TEST(ConsoleConformance, BelowTheWindowsLastRowTheWindowScrolls) {
  auto con = this->make();
  con->cputs(std::string(80, '#'));  // row 1, outside the window below
  con->gotoxy(1, 6);
  con->cputs(std::string(80, '#'));  // row 6, outside too
  con->window(3, 2, 8, 5);
  // Four lines fill the four window rows exactly, without a "\r\n" after the last, so nothing has
  // scrolled yet.
  con->cputs("row1\r\nrow2\r\nrow3\r\nrow4");
  // Set before the "\r\n" that scrolls, because the fill of the new row takes the background
  // current at that moment.
  con->textbackground(color::red);
  con->cputs("\r\nnew");
  EXPECT_EQ(con->screen().row_text(1), std::string(80, '#'));
  EXPECT_EQ(con->screen().row_text(2, 1, 9), "  row2   ");
  EXPECT_EQ(con->screen().row_text(3, 1, 9), "  row3   ");
  EXPECT_EQ(con->screen().row_text(4, 1, 9), "  row4   ");
  EXPECT_EQ(con->screen().row_text(5, 1, 9), "  new    ");
  EXPECT_EQ(con->screen().row_text(6), std::string(80, '#'));
  // The new row is blank in the background of the moment it appeared.
  EXPECT_EQ(con->screen().at(6, 5).bg, color::red);
  // "new" covers columns 3 to 5 only, so red in column 8 comes from the fill. Column 9 is outside
  // the window, and row 4 moved up with its own black background.
  EXPECT_EQ(con->screen().at(8, 5).bg, color::red);
  EXPECT_EQ(con->screen().at(9, 5).bg, color::black);
  EXPECT_EQ(con->screen().at(8, 4).bg, color::black);
  EXPECT_EQ(con->wherex(), 4);
  EXPECT_EQ(con->wherey(), 4);
}

TYPED_TEST(ConsoleConformance, WritingTheLastCellOfTheWindowScrollsAtOnce) {
  auto con = this->make();
  con->window(1, 1, 80, 3);
  con->gotoxy(1, 1);
  con->cputs("top");
  con->gotoxy(80, 3);
  // The cursor has to move on after this character, and there is no cell left, so the window
  // scrolls: Z goes up to row 2, "top" is lost from row 1, and the cursor waits at the start of an
  // empty row 3.
  con->putch('Z');
  EXPECT_EQ(con->screen().row_text(2, 80, 80), "Z");
  EXPECT_EQ(con->screen().row_text(3), blanks(80));
  EXPECT_EQ(con->screen().row_text(1), blanks(80));
  EXPECT_EQ(con->wherex(), 1);
  EXPECT_EQ(con->wherey(), 3);
}

TYPED_TEST(ConsoleConformance, GotoxyIsWindowRelativeAndIgnoredOutside) {
  struct Case {
    int x, y;
    bool moves;
  };
  // The window is 11 columns by 4 rows, so 11,4 is its last cell, and 12,4 and 11,5 are each one
  // step outside.
  const Case cases[] = {{1, 1, true},  {11, 4, true}, {12, 4, false}, {11, 5, false},
                        {0, 1, false}, {1, 0, false}, {-1, 2, false}, {6, 2, true}};
  for (const Case& c : cases) {
    auto con = this->make();
    con->window(30, 10, 40, 13);
    // A known position away from the corner: a refused move must leave both coordinates here, even
    // when only one of them was out of range.
    con->gotoxy(3, 2);
    con->gotoxy(c.x, c.y);
    const int x = c.moves ? c.x : 3, y = c.moves ? c.y : 2;
    EXPECT_EQ(con->wherex(), x) << c.x << "," << c.y;
    EXPECT_EQ(con->wherey(), y) << c.x << "," << c.y;
    // Window column 1 is screen column 30 and window row 1 is screen row 10, hence the offsets 29
    // and 9.
    EXPECT_EQ(con->cursor_column(), 29 + x);
    EXPECT_EQ(con->cursor_row(), 9 + y);
    if (x == 11 && y == 4) continue;  // the window's last cell scrolls when written
    con->putch('*');
    EXPECT_EQ(con->screen().at(29 + x, 9 + y).ch, '*');
  }
}

TYPED_TEST(ConsoleConformance, AnInvalidWindowIsIgnored) {
  // One edge beyond each side of the screen in turn, then a right edge left of the left one and a
  // bottom above the top.
  const int windows[][4] = {{0, 1, 80, 25}, {1, 0, 80, 25}, {1, 1, 81, 25}, {1, 1, 80, 26},
                            {10, 5, 9, 6},  {10, 5, 12, 4}};
  for (const auto& w : windows) {
    auto con = this->make();
    con->window(5, 5, 20, 10);
    con->gotoxy(2, 3);
    con->window(w[0], w[1], w[2], w[3]);
    // A refused window must not move the cursor either, although an accepted one sends it to its
    // top left cell, as the 7,7 case below shows.
    EXPECT_EQ(con->wherex(), 2);
    EXPECT_EQ(con->wherey(), 3);
    con->gotoxy(16, 6);  // still inside the old window
    EXPECT_EQ(con->cursor_column(), 20);
    EXPECT_EQ(con->cursor_row(), 10);
  }
  auto con = this->make();
  con->window(7, 7, 7, 7);  // one cell is a window
  EXPECT_EQ(con->cursor_column(), 7);
  EXPECT_EQ(con->cursor_row(), 7);
}

TYPED_TEST(ConsoleConformance, ClrscrClearsOnlyTheWindowInTheCurrentColours) {
  auto con = this->make();
  for (int row = 1; row <= 25; ++row) {
    con->gotoxy(1, row);
    // 79 characters and not 80: a full last row would scroll the screen and spoil the pattern.
    con->cputs(std::string(79, 'x'));
  }
  con->window(4, 3, 6, 4);
  con->textcolor(color::yellow);
  con->textbackground(color::magenta);
  // Moves the cursor off the top left cell, so the checks for 1,1 show that clrscr brought it
  // back.
  con->gotoxy(2, 2);
  con->clrscr();
  EXPECT_EQ(con->wherex(), 1);
  EXPECT_EQ(con->wherey(), 1);
  EXPECT_EQ(con->screen().row_text(2, 1, 8), "xxxxxxxx");
  EXPECT_EQ(con->screen().row_text(3, 1, 8), "xxx   xx");
  EXPECT_EQ(con->screen().row_text(4, 1, 8), "xxx   xx");
  EXPECT_EQ(con->screen().row_text(5, 1, 8), "xxxxxxxx");
  EXPECT_EQ(con->screen().at(4, 3), (Cell{' ', 14, 5}));
  EXPECT_EQ(con->screen().at(6, 4), (Cell{' ', 14, 5}));
  EXPECT_EQ(con->screen().at(7, 4), (Cell{'x', 7, 0}));
}

TYPED_TEST(ConsoleConformance, ClreolClearsToTheWindowsRightEdge) {
  auto con = this->make();
  con->gotoxy(1, 3);
  con->cputs(std::string(80, 'x'));
  con->window(10, 3, 30, 5);
  con->gotoxy(6, 1);
  con->textbackground(color::cyan);
  con->clreol();
  // Window column 6 is screen column 15, so columns 15 to 30 are cleared: 14 characters stay on
  // the left, 16 become blank, and the 50 right of the window are untouched.
  EXPECT_EQ(con->screen().row_text(3), std::string(14, 'x') + blanks(16) + std::string(50, 'x'));
  EXPECT_EQ(con->screen().at(15, 3).bg, color::cyan);
  EXPECT_EQ(con->screen().at(30, 3).bg, color::cyan);
  EXPECT_EQ(con->screen().at(31, 3).bg, color::black);
  EXPECT_EQ(con->wherex(), 6);
  EXPECT_EQ(con->wherey(), 1);
}

TYPED_TEST(ConsoleConformance, CprintfFormatsAndCountsLikePrintf) {
  auto con = this->make();
  con->gotoxy(25, 10);
  const long processed = 123456;
  EXPECT_EQ(con->cprintf("%ld", processed), 6);
  EXPECT_EQ(con->screen().row_text(10, 25, 30), "123456");
  con->gotoxy(10, 7);
  const std::string dir(70, 'D');
  // The precision cuts the 70 characters to 60; with the backslash that makes 61, in columns 10 to
  // 70.
  const int n = con->cprintf("%.60s\\", dir.c_str());
  EXPECT_EQ(n, 61);
  EXPECT_EQ(con->screen().row_text(7, 10, 70), std::string(60, 'D') + "\\");
  // Longer than any fixed buffer: it wraps over rows 11 and 12.
  con->gotoxy(1, 11);
  // 150 + 1 + 2 = 153 characters: the first 80 fill row 11, and the other 73 are 70 of the w's and
  // "|42".
  EXPECT_EQ(con->cprintf("%s|%d", std::string(150, 'w').c_str(), 42), 153);
  EXPECT_EQ(con->screen().row_text(12, 1, 73), std::string(70, 'w') + "|42");
}

TYPED_TEST(ConsoleConformance, GettextAndPuttextSaveAndRestoreARectangle) {
  auto con = this->make();
  con->textcolor(color::white);
  con->textbackground(color::blue);
  con->gotoxy(10, 5);
  con->cputs("saved text");
  std::vector<Cell> saved;
  // Five columns by two rows, stored row by row: index 4 is the end of the first row, and index 5
  // is column 10 of row 6, which was never written.
  ASSERT_TRUE(con->gettext(10, 5, 14, 6, saved));
  ASSERT_EQ(saved.size(), 10u);
  EXPECT_EQ(saved[0], (Cell{'s', 15, 1}));
  EXPECT_EQ(saved[4], (Cell{'d', 15, 1}));
  EXPECT_EQ(saved[5], (Cell{' ', 7, 0}));
  con->textbackground(color::black);
  // With the screen empty, the text found later can only have come from the saved cells.
  con->clrscr();
  ASSERT_TRUE(con->puttext(30, 20, 34, 21, saved));
  EXPECT_EQ(con->screen().row_text(20, 29, 35), " saved ");
  EXPECT_EQ(con->screen().at(30, 20), (Cell{'s', 15, 1}));
  // The current foreground is still white, so the 7 here shows that puttext uses the colours
  // stored in each cell and not the current ones.
  EXPECT_EQ(con->screen().at(30, 21), (Cell{' ', 7, 0}));
  EXPECT_EQ(con->screen().row_text(5), blanks(80));
}

TYPED_TEST(ConsoleConformance, RectanglesOffTheScreenOrOfTheWrongSizeAreRefused) {
  const int bad[][4] = {{0, 1, 5, 5},  {1, 0, 5, 5},   {1, 1, 81, 5},
                        {1, 1, 5, 26}, {10, 1, 9, 5},  {1, 10, 5, 9}};
  auto con = this->make();
  con->cputs("keep");
  const std::string before = con->screen().text();
  for (const auto& r : bad) {
    // A single marker cell: a refused gettext must leave the caller's vector as it was, without
    // clearing or resizing it.
    std::vector<Cell> cells(1, Cell{'!', 1, 1});
    EXPECT_FALSE(con->gettext(r[0], r[1], r[2], r[3], cells));
    EXPECT_EQ(cells.size(), 1u);
    std::vector<Cell> many(2000, Cell{'!', 1, 1});
    EXPECT_FALSE(con->puttext(r[0], r[1], r[2], r[3], many));
  }
  std::vector<Cell> wrong(5, Cell{'!', 1, 1});
  EXPECT_FALSE(con->puttext(1, 1, 2, 3, wrong));  // 6 cells wanted
  EXPECT_EQ(con->screen().text(), before);
  // The largest rectangle there is, 80 by 25, is still accepted.
  std::vector<Cell> whole;
  EXPECT_TRUE(con->gettext(1, 1, 80, 25, whole));
  EXPECT_EQ(whole.size(), 2000u);
}

TYPED_TEST(ConsoleConformance, CursorShapeIsKept) {
  auto con = this->make();
  for (CursorShape shape : {CursorShape::hidden, CursorShape::solid, CursorShape::normal}) {
    con->set_cursor_type(shape);
    EXPECT_EQ(con->cursor_type(), shape);
  }
}

TYPED_TEST(ConsoleConformance, KeysArriveAsDosDeliversThemThenEndOfInput) {
  const std::string keys("a\x00\x50\r\x1b\x00\x11", 7);
  auto con = this->make(keys);
  // Extended keys come as two calls, 0 and then the scan code. For the terminal backend the lone
  // Escape here is directly followed by the escape sequence of the next key, and the two must not
  // be merged.
  for (char k : keys) EXPECT_EQ(con->get_key(), static_cast<std::uint8_t>(k));
  EXPECT_EQ(con->get_key(), kEndOfInput);
  // The end is lasting: asking again gives the same answer.
  EXPECT_EQ(con->get_key(), kEndOfInput);
}

TYPED_TEST(ConsoleConformance, CtrlCEndsTheInputAsDosBreakDoes) {
  // Keys before it arrive; Ctrl-C itself and everything after it never do.
  const std::string keys("a\x00\x48\x03" "b\x1b", 6);
  // The literal above is split after \x03 because a hex escape would otherwise take the 'b' as
  // another digit.
  auto con = this->make(keys);
  // The break counts only once get_key reaches it, not when the console is made with Ctrl-C among
  // its keys.
  EXPECT_FALSE(con->break_pressed());
  EXPECT_EQ(con->get_key(), 'a');
  EXPECT_EQ(con->get_key(), 0);
  EXPECT_EQ(con->get_key(), 0x48);
  EXPECT_EQ(con->get_key(), kEndOfInput);
  EXPECT_TRUE(con->break_pressed());
  // 'b' and Escape were still queued behind the Ctrl-C and must stay undelivered.
  EXPECT_EQ(con->get_key(), kEndOfInput);
  EXPECT_EQ(con->get_key(), kEndOfInput);
}

TYPED_TEST(ConsoleConformance, TheEndOfInputIsNoBreak) {
  auto con = this->make("x");
  EXPECT_EQ(con->get_key(), 'x');
  EXPECT_EQ(con->get_key(), kEndOfInput);
  // Both endings return kEndOfInput, so break_pressed is what tells them apart.
  EXPECT_FALSE(con->break_pressed());
}

TYPED_TEST(ConsoleConformance, ARandomScriptDrawsWhatTheMemoryConsoleDraws) {
  // The memory console is the reference; any other backend must end with the same cells,
  // cursor and colours after the same calls.
  for (unsigned seed = 1; seed <= 20; ++seed) {
    // The seed fixes the whole script, so the seed in a failure message is enough to run that
    // script again with the same library.
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto con = this->make();
    MemoryConsole ref;
    // make() has already done this for the other console; both must start from the same state.
    ref.textmode();
    for (int step = 0; step < 200; ++step) {
      Console* both[] = {con.get(), &ref};
      const int op = pick(0, 9);
      // The ranges reach past the screen on every side, so refused windows, moves and rectangles
      // are part of the script. All arguments are drawn before the loop over the consoles, since
      // drawing inside it would give each console different ones.
      const int a = pick(-2, 82), b = pick(-2, 27), c = pick(-2, 82), d = pick(-2, 27);
      std::string text;
      for (int i = pick(0, 120); i > 0; --i) {
        const int r = pick(0, 20);
        // Three values in 21 give a cursor-moving control; the rest give any byte, other control
        // characters included.
        text.push_back(r == 0 ? '\r' : r == 1 ? '\n' : r == 2 ? '\b' : char(pick(0, 255)));
      }
      for (Console* k : both) {
        switch (op) {
          case 0: k->window(a, b, c, d); break;
          // The remainders lie in -2 to 29 and -2 to 9, so that many moves fall inside a small
          // window while some are still refused.
          case 1: k->gotoxy(a % 30, b % 10); break;
          case 2: k->cputs(text); break;
          case 3: k->textcolor(a); k->textbackground(b); break;
          case 4: k->clreol(); break;
          // Clears on few steps only, as frequent clearing would wipe out differences before the
          // final comparison.
          case 5: if (step % 7 == 0) k->clrscr(); break;
          case 6: k->putch(static_cast<std::uint8_t>(a)); break;
          case 7: k->cprintf("%d:%s", a, text.c_str()); break;
          case 8: {
            std::vector<Cell> cells;
            // The copy keeps the size of the source: columns 50 to 60 go to 11 to 21. The target
            // may run off the screen, as 1 to 80 would become 2 to 81; puttext then refuses, and
            // its result is ignored. Each console copies cells read from its own screen.
            if (k->gettext(a, b, c, d, cells)) (void)k->puttext(a % 40 + 1, b % 12 + 1,
                a % 40 + 1 + (c - a), b % 12 + 1 + (d - b), cells);
            break;
          }
          // Returns to the full screen, so the script does not stay in one small window.
          default: k->window(1, 1, 80, 25); break;
        }
      }
    }
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        // Stops at the first differing cell, since one early difference can shift much of the
        // screen.
        ASSERT_EQ(con->screen().at(column, row), ref.screen().at(column, row))
            << "seed " << seed << " cell " << column << "," << row;
      }
    }
    // Equal cells are not enough: a wrong cursor or colour shows only in what is written next.
    EXPECT_EQ(con->cursor_column(), ref.cursor_column()) << seed;
    EXPECT_EQ(con->cursor_row(), ref.cursor_row()) << seed;
    EXPECT_EQ(con->foreground(), ref.foreground()) << seed;
    EXPECT_EQ(con->background(), ref.background()) << seed;
  }
}

}  // namespace
}  // namespace vx
