// The text and number field editors on the memory console, cell by cell.
#include "setup/field_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/setup/key_script.h"

namespace vx::setup {
namespace {

using testing::keys;

// Feeds scripted keys to the text, number and yes/no editors and checks the returned result, the
// value and the cells on the screen. A value is loaded right-aligned with "_" in the empty cells,
// the keys edit it in place, and a finishing key commits the first run of filled cells and redraws
// the field. When the script runs out instead, the editor returns FIELD_INPUT_ENDED and leaves the
// value alone; several tests use this to look at a field in the middle of editing. Values longer
// than their field are edited in a scrolling view.
struct TextCase {
  const char* what;
  int width;
  std::string before;
  std::string script;
  std::string after;
  // Tells the caller where to go next; it depends on the finishing key and not on whether the
  // value changed.
  FieldResult result;
};

// A character typed as the very first key clears the old value, while any movement before it keeps
// the value for editing. In insert mode a character pushes the rest to the right, and what passes
// the last cell is lost: X on the second cell of ARJ gives AXR.
TEST(EditTextField, CommitsTheFirstRunOfFilledCells) {
  // In the gap case, A and B fill cells 1 and 2, two Rights move from cell 3 to cell 5, and C
  // lands there. Cells 3 and 4 stay empty, so the first run is AB. In the case ABCDE over 3 cells,
  // D and E both land on the last cell and ABE remains.
  const TextCase cases[] = {
      {"a letter first replaces the value", 3, "ARJ", "Z\t", "Z", FIELD_NEXT},
      {"right then X inserts and pushes the last out", 3, "ARJ",
       keys({key::right}) + "X\t", "AXR", FIELD_NEXT},
      {"AB, two empty cells passed over, C after the gap is dropped", 9, "",
       "AB" + keys({key::right, key::right}) + "C\r", "AB", FIELD_NEXT},
      {"Backspace as first key deletes under the cursor", 3, "ZIP", keys({key::backspace, key::tab}),
       "IP", FIELD_NEXT},
      {"Esc after editing keeps the edit", 9, "x", "new" + keys({key::esc}), "new", FIELD_MENU},
      {"Esc without editing keeps the value", 12, "PKZIP.EXE", keys({key::esc}), "PKZIP.EXE",
       FIELD_MENU},
      {"Del empties a yes/no cell", 1, "Y", keys({key::del, key::enter}), "", FIELD_NEXT},
      {"typing on the last cell keeps overwriting it", 3, "", "ABCDE\t", "ABE", FIELD_NEXT},
      {"overwrite mode after Ins replaces cells", 4, "ABCD",
       keys({key::ins, key::right}) + "xy" + keys({key::tab}), "AxyD", FIELD_NEXT},
      {"Backspace after typing deletes the character before", 5, "", "abc" +
       keys({key::backspace}) + "d\t", "abd", FIELD_NEXT},
      {"Del in the middle closes the gap", 5, "abcde",
       keys({key::right, key::del, key::tab}), "acde", FIELD_NEXT},
      {"left stops at the first cell", 3, "", "ab" + keys({key::left, key::left, key::left}) +
       "c\t", "cab", FIELD_NEXT},
      {"Home is ignored", 3, "ARJ", keys({key::home, key::alt_w}), "ARJ", FIELD_FIRST_PAGE},
      {"control keys and other extended keys are ignored", 3, "ARJ",
       std::string("\x01\x7f") + keys({kExtended + 0x3C, key::end}), "ARJ", FIELD_LAST_PAGE},
      {"a value typed into the empty cells left of a short value", 9, "ZIP",
       keys({key::right}) + "Q\t", "Q", FIELD_NEXT},
  };
  for (const TextCase& c : cases) {
    MemoryConsole con(c.script);
    std::string value = c.before;
    EXPECT_EQ(edit_text_field(con, 10, 5, c.width, value), c.result) << c.what;
    EXPECT_EQ(value, c.after) << c.what;
    // An editor that returned too early would leave keys behind, and on a page those would go to
    // the next field.
    EXPECT_FALSE(con.keys_left()) << c.what;
    // The finished field shows the value right-aligned, "_" in the empty cells before it.
    const std::string shown = std::string(static_cast<std::size_t>(c.width) - c.after.size(), '_') + c.after;
    EXPECT_EQ(con.screen().row_text(5, 10, 10 + c.width - 1), shown) << c.what;
    // Finishing hides the cursor; it is visible while the editor waits for a key.
    EXPECT_EQ(con.cursor_type(), CursorShape::hidden) << c.what;
  }
}

TEST(EditTextField, EveryFinishingKeyReturnsItsResult) {
  const std::pair<int, FieldResult> cases[] = {
      {key::page_down, FIELD_NEXT_PAGE}, {key::page_up, FIELD_PREV_PAGE},
      {key::tab, FIELD_NEXT},            {key::enter, FIELD_NEXT},
      {key::shift_tab, FIELD_PREV},      {key::esc, FIELD_MENU},
      {key::alt_w, FIELD_FIRST_PAGE},    {key::end, FIELD_LAST_PAGE},
      {key::f1, FIELD_HELP},             {key::down, FIELD_DOWN},
      {key::up, FIELD_UP},
  };
  for (const auto& [k, expected] : cases) {
    // Typing first makes the edited value differ from the old one, so a key that finished without
    // committing would show up.
    MemoryConsole con("ab" + keys({k}));
    std::string value = "old";
    EXPECT_EQ(edit_text_field(con, 1, 1, 4, value), expected) << k;
    EXPECT_EQ(value, "ab") << k;   // committed on every exit
  }
}

TEST(EditTextField, ShowsTheValueRightAlignedWithTheCursorOnTheFirstCell) {
  // Seen while the editor waits for its first key: the script holds only a key that is
  // ignored, so the screen is inspected after the key source ends.
  MemoryConsole con(keys({key::home}));
  con.textmode();
  con.textcolor(color::white);
  con.textbackground(color::blue);
  std::string value = "PKZIP.EXE";
  EXPECT_EQ(edit_text_field(con, 40, 6, 12, value), FIELD_INPUT_ENDED);
  EXPECT_EQ(value, "PKZIP.EXE");
  EXPECT_EQ(con.screen().row_text(6, 40, 51), "___PKZIP.EXE");
  // The colours are the ones set on the console before the call; the editor is expected to draw in
  // them.
  for (int column = 40; column <= 51; ++column) {
    EXPECT_EQ(con.screen().at(column, 6).fg, color::white) << column;
    EXPECT_EQ(con.screen().at(column, 6).bg, color::blue) << column;
  }
  // The cells on both sides of the field must stay untouched.
  EXPECT_EQ(con.screen().at(39, 6).ch, ' ');
  EXPECT_EQ(con.screen().at(52, 6).ch, ' ');
  // The cursor waits on the first cell of the field, although the value begins three cells further
  // right.
  EXPECT_EQ(con.cursor_column(), 40);
  EXPECT_EQ(con.cursor_row(), 6);
  EXPECT_EQ(con.cursor_type(), CursorShape::normal);
}

TEST(EditTextField, AnEmptyValueShowsUnderscoresAndAFullOneFillsEveryCell) {
  for (const std::string& value0 : {std::string(""), std::string("ABC")}) {
    MemoryConsole con;
    std::string value = value0;
    EXPECT_EQ(edit_text_field(con, 5, 2, 3, value), FIELD_INPUT_ENDED);
    EXPECT_EQ(con.screen().row_text(2, 5, 7), value0.empty() ? "___" : "ABC");
  }
}

TEST(EditTextField, TheCursorFollowsTheEditingCursor) {
  MemoryConsole con("ab" + keys({key::left}));
  std::string value;
  EXPECT_EQ(edit_text_field(con, 20, 3, 5, value), FIELD_INPUT_ENDED);
  // During editing the text stays where it was typed, from the first cell on. It moves to the
  // right edge when the field is finished.
  EXPECT_EQ(con.screen().row_text(3, 20, 24), "ab___");
  // After "ab" the cursor is on column 22, and Left brings it back to 21.
  EXPECT_EQ(con.cursor_column(), 21);
}

TEST(EditTextField, EveryCallStartsInInsertModeOnTheFirstCell) {
  // Ins in the first call switches to overwrite; the second call inserts again.
  MemoryConsole con(keys({key::ins, key::tab, key::right}) + "X" + keys({key::tab}));
  std::string value = "ABC";
  EXPECT_EQ(edit_text_field(con, 1, 1, 3, value), FIELD_NEXT);
  EXPECT_EQ(value, "ABC");
  // The keys left over from the first call serve this one. Inserting X pushes C out and gives AXB;
  // overwrite mode carried over would give AXC.
  EXPECT_EQ(edit_text_field(con, 1, 1, 3, value), FIELD_NEXT);
  EXPECT_EQ(value, "AXB");
}

TEST(EditTextField, TheLimitKeepsTheValueInsideItsSlot) {
  // A name field is 20 cells wide over a slot of 19 characters.
  MemoryConsole con(std::string(25, 'n') + keys({key::tab}));
  std::string value;
  EXPECT_EQ(edit_text_field(con, 40, 4, 20, value, 19), FIELD_NEXT);
  EXPECT_EQ(value, std::string(19, 'n'));
  // With a limit of 19 in 20 cells, even the longest value leaves the first cell empty.
  EXPECT_EQ(con.screen().row_text(4, 40, 59), "_" + std::string(19, 'n'));
}

TEST(EditTextField, ALongerStoredValueIsCarriedThroughAndEditedWhole) {
  const std::string work = "C:\\A\\VERY\\LONG\\PATH\\OF\\MORE\\THAN\\FORTY\\CHARACTERS\\DUPEWORK";
  // If the path fitted into the 40 cells, the checks below would prove nothing about longer
  // values.
  ASSERT_GT(work.size(), 40u);
  {
    MemoryConsole con(keys({key::right, key::right, key::tab}));
    std::string value = work;
    EXPECT_EQ(edit_text_field(con, 12, 11, 40, value, 59), FIELD_NEXT);
    EXPECT_EQ(value, work);
    EXPECT_EQ(con.screen().row_text(11, 12, 51), work.substr(0, 40));
  }
  {
    MemoryConsole con(keys({key::del, key::tab}));
    std::string value = work;
    EXPECT_EQ(edit_text_field(con, 12, 11, 40, value, 59), FIELD_NEXT);
    // Del removes the first character of the whole 58-character value, including the part beyond
    // the 40 cells.
    EXPECT_EQ(value, work.substr(1));
  }
}

// Values longer than their fields: a 59-character Work in its 40 cells, a 14-character
// program name in 12, a 4-character extension in 3. Each case runs its keys twice: without
// a finishing key, to see the field while the editor waits (the cells in view, the screen
// cursor, blanks where the value would go on), and with Tab, to see the value committed.
struct LongCase {
  const char* what;
  int width;
  // The longest value that can be typed. Where it exceeds the width, the field becomes a view that
  // scrolls over a line of this many cells.
  int limit;
  std::string before;
  std::string script;   // editing keys only
  std::string view;     // the field's cells afterwards
  int cursor_cell;      // the screen cursor, counted from the field's first cell
  std::string after;    // the value after Tab
};

// The expected views are cut from this text by position, so its length matters: with 59 characters
// and 40 cells, the last view starts at 59 - 40 = 19.
const std::string kWork59 = R"(C:\PCBOARD\SYSTEMS\MAIN-NODE\UPLOAD-CHECKS\VEXTREL\DUPEWORK)";

std::string repeat(int key, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += keys({key});
  return out;
}

// Takes its own copy of the text, so the shared constant stays whole for the other cases.
std::string erased(std::string text, std::size_t at) { return text.erase(at, 1); }

TEST(EditTextField, AValueLongerThanItsFieldIsEditedWhole) {
  ASSERT_EQ(kWork59.size(), 59u);
  // The length adds up as 3 + 47 + 9 = 59, exactly the limit.
  const std::string typed59 = "C:\\" + std::string(47, 'T') + "\\TYPEDWRK";
  ASSERT_EQ(typed59.size(), 59u);
  // The view moves just far enough to keep the cursor in sight. 70 Rights stop on index 58, so the
  // view starts at 58 - 39 = 19; 45 Lefts from there reach index 13, which becomes the first cell.
  // For C:\WORK, right-aligned at indexes 33 to 39, Right stops at index 40 behind the value. X
  // goes there, the cursor moves to 41 and the view starts at 2, which leaves 31 underscores
  // before the value.
  const LongCase cases[] = {
      {"Right and Del take one character of a 59-character Work", 40, 59, kWork59,
       keys({key::right, key::del}), erased(kWork59, 1).substr(0, 40), 1, erased(kWork59, 1)},
      {"moving right scrolls up to the value's last character and stops there", 40, 59,
       kWork59, repeat(key::right, 70), kWork59.substr(19), 39, kWork59},
      {"moving back left scrolls back", 40, 59, kWork59,
       repeat(key::right, 58) + repeat(key::left, 45), kWork59.substr(13, 40), 0, kWork59},
      {"Backspace at the end of a long value", 40, 59, kWork59,
       repeat(key::right, 58) + keys({key::backspace}),
       kWork59.substr(19, 38) + kWork59.substr(58) + "_", 38, erased(kWork59, 57)},
      {"typing goes on past the field's width up to the limit", 40, 59, "", typed59,
       typed59.substr(19), 39, typed59},
      {"typing on the line's last cell keeps overwriting it", 40, 59, "", typed59 + "YZ",
       typed59.substr(19, 39) + "Z", 39, typed59.substr(0, 58) + "Z"},
      {"an insert that would push a character off a full line is refused", 40, 59, kWork59,
       repeat(key::right, 10) + "X", kWork59.substr(0, 40), 10, kWork59},
      {"overwrite in a full line", 40, 59, kWork59, keys({key::ins, key::right}) + "X",
       "CX" + kWork59.substr(2, 38), 2, "CX" + kWork59.substr(2)},
      {"a short value: right past the field's last cell appends after it", 40, 59, "C:\\WORK",
       repeat(key::right, 45) + "X", std::string(31, '_') + "C:\\WORKX_", 39, "C:\\WORKX"},
      {"a 14-character program in 12 cells, to its end", 12, 14, "PKUNZIP386.EXE",
       repeat(key::right, 13), "UNZIP386.EXE", 11, "PKUNZIP386.EXE"},
      {"a 14-character program typed into 12 cells", 12, 14, "PKUNZIP.EXE", "ARJ32BETA1.EXE",
       "J32BETA1.EXE", 11, "ARJ32BETA1.EXE"},
      {"a 14-character program: Del in the hidden part", 12, 14, "PKUNZIP386.EXE",
       repeat(key::right, 13) + keys({key::del}), "UNZIP386.EX_", 11, "PKUNZIP386.EX"},
      {"a 4-character extension in 3 cells: an insert pushes nothing out", 3, 4, "ARJ",
       keys({key::right}) + "X", "AXR", 2, "AXRJ"},
      {"a 4-character extension typed into 3 cells", 3, 4, "ZIP", "LZH5", "ZH5", 2, "LZH5"},
  };
  for (const LongCase& c : cases) {
    // The cells the editor works with: the field itself, or the limit where that is larger.
    const int line = std::max(c.width, c.limit);
    {
      MemoryConsole con(c.script);
      con.textmode();
      con.gotoxy(10, 5);
      con.cputs(std::string(70, 'x'));   // what the page drew: the old value, and beyond
      std::string value = c.before;
      EXPECT_EQ(edit_text_field(con, 10, 5, c.width, value, c.limit), FIELD_INPUT_ENDED) << c.what;
      // Without a finishing key the edits stay on the screen and do not reach the value.
      EXPECT_EQ(value, c.before) << c.what;
      EXPECT_EQ(con.screen().row_text(5, 10, 9 + c.width), c.view) << c.what;
      // The cells between the field's end and the limit are blanked, since the page may have drawn
      // the rest of a long value there.
      EXPECT_EQ(con.screen().row_text(5, 10 + c.width, 9 + line),
                std::string(static_cast<std::size_t>(line - c.width), ' '))
          << c.what;
      // The first cell behind the line keeps what the page drew. With a limit of 59 that is column
      // 69.
      EXPECT_EQ(con.screen().at(10 + line, 5).ch, 'x') << c.what;
      EXPECT_EQ(con.cursor_column(), 10 + c.cursor_cell) << c.what;
      EXPECT_EQ(con.cursor_row(), 5) << c.what;
    }
    // The same keys run again from the start on a new console, this time with Tab at the end to
    // commit them.
    MemoryConsole con(c.script + keys({key::tab}));
    std::string value = c.before;
    EXPECT_EQ(edit_text_field(con, 10, 5, c.width, value, c.limit), FIELD_NEXT) << c.what;
    EXPECT_EQ(value, c.after) << c.what;
    // The finished field shows the whole value from its first cell.
    std::string drawn = c.after;
    // A value shorter than the field is padded on the left before the line is filled up on the
    // right; the other way round, its length would no longer tell how many underscores it needs.
    // C:\WORKX gets 32 underscores and then 19 blanks.
    if (drawn.size() < static_cast<std::size_t>(c.width)) {
      drawn.insert(0, static_cast<std::size_t>(c.width) - drawn.size(), '_');
    }
    // A longer value runs on past the field: AXRJ in a 3-cell field also fills the fourth cell.
    drawn.resize(static_cast<std::size_t>(line), ' ');
    EXPECT_EQ(con.screen().row_text(5, 10, 9 + line), drawn) << c.what;
    EXPECT_EQ(con.cursor_type(), CursorShape::hidden) << c.what;
  }
}

struct NumberCase {
  const char* what;
  int width;
  std::int16_t before;
  std::string script;
  // The number read from the first run of digits, or 0 when the field is empty.
  std::int16_t after;
  std::string shown;   // the cells after the finish
};

// The editing rules are those of the text field, except that keys other than digits are ignored
// and do not clear the old value either. Zero and negative values load as an empty field, so
// passing through -5 with Tab stores 0.
TEST(EditNumberField, TypesDigitsOnlyAndCommitsTheRun) {
  // For 123 in 2 cells, 1 and 2 fill them and 3 overwrites the last one, which gives 13. A stored
  // 100 shows only 10 but is kept whole. After Del has shortened it to 10, a further digit is
  // refused, because typing stops at the field's width.
  const NumberCase cases[] = {
      {"0 shows as an empty field; 7 and Tab store 7", 2, 0, "7\t", 7, "_7"},
      {"letters are ignored, also as the first key", 2, 50, "ab\t", 50, "50"},
      {"a digit first replaces", 2, 50, "5\t", 5, "_5"},
      {"a third digit cannot be typed past the last cell", 2, 0, "123\t", 13, "13"},
      {"a negative value stores 0 when passed through", 2, -5, "\t", 0, "__"},
      {"Backspace first on a number leaves its second digit", 2, 50, keys({key::backspace, key::tab}), 0, "_0"},
      {"a value of more digits is carried through unchanged", 2, 100, "\t", 100, "10"},
      {"a wider value is edited whole: Del takes one digit of it", 2, 123,
       keys({key::right, key::del, key::tab}), 13, "13"},
      {"Esc commits", 2, 1, "9" + keys({key::esc}), 9, "_9"},
      {"digits after a gap are dropped", 3, 0, "1" + keys({key::right}) + "2\r", 1, "__1"},
      {"a wider value: right to its last digit, Del takes it", 2, 100,
       keys({key::right, key::right, key::del, key::tab}), 10, "10"},
      {"a wider value: a digit cannot be typed back past the field's width", 2, 100,
       keys({key::right, key::right, key::del}) + "5\t", 10, "10"},
  };
  for (const NumberCase& c : cases) {
    MemoryConsole con(c.script);
    std::int16_t value = c.before;
    const FieldResult result = edit_number_field(con, 50, 6, c.width, value);
    // The scripts end in different finishing keys, so this only makes sure that one of them was
    // reached.
    EXPECT_NE(result, FIELD_INPUT_ENDED) << c.what;
    EXPECT_EQ(value, c.after) << c.what;
    // The cells show the digits that were left, not the number formatted again: 0 appears as "_0"
    // after Backspace on 50, but as "__" when nothing was left.
    EXPECT_EQ(con.screen().row_text(6, 50, 50 + c.width - 1), c.shown) << c.what;
  }
}

TEST(EditNumberField, LoadsTheDigitsRightAligned) {
  const std::pair<std::int16_t, std::string> cases[] = {{0, "__"}, {5, "_5"}, {42, "42"}};
  for (const auto& [value0, shown] : cases) {
    MemoryConsole con;
    std::int16_t value = value0;
    EXPECT_EQ(edit_number_field(con, 50, 8, 2, value), FIELD_INPUT_ENDED);
    EXPECT_EQ(con.screen().row_text(8, 50, 51), shown) << value0;
    // Looking at a field without finishing it must not change the number.
    EXPECT_EQ(value, value0);
  }
}

// The field is a single cell, and y or Y left in it means yes. Another letter or an emptied cell
// means no, so x typed over a yes turns it into no. Tab alone keeps either value.
TEST(EditYesNoField, YesOnlyForAYLeftInTheField) {
  const std::tuple<bool, std::string, bool> cases[] = {
      {true, "n\t", false},  {false, "y\t", true},  {false, "Y\t", true},
      {true, "x\t", false},  {true, keys({key::del, key::tab}), false},
      {true, "\t", true},    {false, "\t", false},
  };
  for (const auto& [before, script, after] : cases) {
    MemoryConsole con(script);
    bool value = before;
    EXPECT_EQ(edit_yes_no_field(con, 50, 6, value), FIELD_NEXT) << script;
    EXPECT_EQ(value, after) << script;
  }
}

}  // namespace
}  // namespace vx::setup
