// The text and number field editors on the memory console, cell by cell.
#include "setup/field_editor.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/setup/key_script.h"

namespace vx::setup {
namespace {

using testing::keys;

struct TextCase {
  const char* what;
  int width;
  std::string before;
  std::string script;
  std::string after;
  FieldResult result;
};

TEST(EditTextField, CommitsTheFirstRunOfFilledCells) {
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
    EXPECT_FALSE(con.keys_left()) << c.what;
    // The finished field shows the value right-aligned, "_" in the empty cells before it.
    const std::string shown = std::string(static_cast<std::size_t>(c.width) - c.after.size(), '_') + c.after;
    EXPECT_EQ(con.screen().row_text(5, 10, 10 + c.width - 1), shown) << c.what;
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
  for (int column = 40; column <= 51; ++column) {
    EXPECT_EQ(con.screen().at(column, 6).fg, color::white) << column;
    EXPECT_EQ(con.screen().at(column, 6).bg, color::blue) << column;
  }
  EXPECT_EQ(con.screen().at(39, 6).ch, ' ');
  EXPECT_EQ(con.screen().at(52, 6).ch, ' ');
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
  EXPECT_EQ(con.screen().row_text(3, 20, 24), "ab___");
  EXPECT_EQ(con.cursor_column(), 21);
}

TEST(EditTextField, EveryCallStartsInInsertModeOnTheFirstCell) {
  // Ins in the first call switches to overwrite; the second call inserts again.
  MemoryConsole con(keys({key::ins, key::tab, key::right}) + "X" + keys({key::tab}));
  std::string value = "ABC";
  EXPECT_EQ(edit_text_field(con, 1, 1, 3, value), FIELD_NEXT);
  EXPECT_EQ(value, "ABC");
  EXPECT_EQ(edit_text_field(con, 1, 1, 3, value), FIELD_NEXT);
  EXPECT_EQ(value, "AXB");
}

TEST(EditTextField, TheLimitKeepsTheValueInsideItsSlot) {
  // A name field is 20 cells wide over a slot of 19 characters.
  MemoryConsole con(std::string(25, 'n') + keys({key::tab}));
  std::string value;
  EXPECT_EQ(edit_text_field(con, 40, 4, 20, value, 19), FIELD_NEXT);
  EXPECT_EQ(value, std::string(19, 'n'));
  EXPECT_EQ(con.screen().row_text(4, 40, 59), "_" + std::string(19, 'n'));
}

TEST(EditTextField, ALongerStoredValueIsCarriedThroughUntilItIsEdited) {
  const std::string work = "C:\\A\\VERY\\LONG\\PATH\\OF\\MORE\\THAN\\FORTY\\CHARACTERS\\DUPEWORK";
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
    EXPECT_EQ(value, work.substr(1, 39));
  }
}

struct NumberCase {
  const char* what;
  int width;
  std::int16_t before;
  std::string script;
  std::int16_t after;
  std::string shown;   // the cells after the finish
};

TEST(EditNumberField, TypesDigitsOnlyAndCommitsTheRun) {
  const NumberCase cases[] = {
      {"0 shows as an empty field; 7 and Tab store 7", 2, 0, "7\t", 7, "_7"},
      {"letters are ignored, also as the first key", 2, 50, "ab\t", 50, "50"},
      {"a digit first replaces", 2, 50, "5\t", 5, "_5"},
      {"a third digit cannot be typed past the last cell", 2, 0, "123\t", 13, "13"},
      {"a negative value stores 0 when passed through", 2, -5, "\t", 0, "__"},
      {"Backspace first on a number leaves its second digit", 2, 50, keys({key::backspace, key::tab}), 0, "_0"},
      {"a value of more digits is carried through unchanged", 2, 100, "\t", 100, "10"},
      {"a wider value is cut once its cells change", 2, 123,
       keys({key::right, key::del, key::tab}), 1, "_1"},
      {"Esc commits", 2, 1, "9" + keys({key::esc}), 9, "_9"},
      {"digits after a gap are dropped", 3, 0, "1" + keys({key::right}) + "2\r", 1, "__1"},
  };
  for (const NumberCase& c : cases) {
    MemoryConsole con(c.script);
    std::int16_t value = c.before;
    const FieldResult result = edit_number_field(con, 50, 6, c.width, value);
    EXPECT_NE(result, FIELD_INPUT_ENDED) << c.what;
    EXPECT_EQ(value, c.after) << c.what;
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
    EXPECT_EQ(value, value0);
  }
}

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
