// The help window and the help topics: texts, positions, the way back.
#include <gtest/gtest.h>

#include <string>

#include "setup/help_topics.h"
#include "setup/help_window.h"
#include "setup/toolkit.h"
#include "tests/setup/key_script.h"

namespace vx::setup {
namespace {

using testing::keys;

// A screen with a distinct cell everywhere, to see what the window covers and gives back.
void fill_pattern(MemoryConsole& con) {
  // Neighbours in a row differ in letter and foreground, neighbours in a column in letter and
  // background, so even a shift by one cell shows up. Column 1, row 1 gets (1 + 1) % 26 = 2, a
  // 'c', with colour 1 on 1.
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      con.screen().at(column, row) =
          Cell{static_cast<std::uint8_t>('a' + (column + row) % 26),
               static_cast<std::uint8_t>(column % 16), static_cast<std::uint8_t>(row % 8)};
    }
  }
}

TEST(ShowHelpWindow, DrawsTheBoxAndLinesThenRestoresTheScreen) {
  // Neither key closes the window, so it is the end of the input that does, and the screen must
  // come back in that case too.
  MemoryConsole con("x" + keys({key::f1}));   // ignored keys; then the input ends
  con.textmode();
  fill_pattern(con);
  // A copy, since the console's own buffer is drawn over while the window is up.
  const ScreenBuffer before = con.screen();
  const bool restored = show_help_window(con, {"first line", "second"}, 13, 7);
  EXPECT_TRUE(restored);
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      EXPECT_EQ(con.screen().at(column, row), before.at(column, row)) << column << "," << row;
    }
  }
  // The window writes in light grey on black; text written after it must come out white on blue
  // again.
  EXPECT_EQ(con.foreground(), color::white);
  EXPECT_EQ(con.background(), color::blue);
}

// The window as it stands while waiting: a console whose key source never ends before the
// test looks.
class WaitingConsole : public MemoryConsole {
 public:
  // show_help_window puts the old screen back before it returns, so the window can only be
  // examined through a copy made during its first key read.
  ScreenBuffer seen;
  // Keeps later reads from overwriting the copy, and lets the test tell a window that never asked
  // for a key from one that did.
  bool looked = false;

 protected:
  int read_key_byte() override {
    if (!looked) {
      seen = screen();
      looked = true;
    }
    // Esc, which closes the window, so the wait ends at its first key.
    return 27;
  }
};

TEST(ShowHelpWindow, TheWindowIsABlackBoxWithLightGreyLines) {
  WaitingConsole con;
  con.textmode();
  fill_pattern(con);
  EXPECT_TRUE(show_help_window(con, {"alpha", "beta gamma"}, 13, 8));
  ASSERT_TRUE(con.looked);
  const ScreenBuffer& s = con.seen;
  // The border runs from column 10 to 75: a corner, 64 dashes, a corner. Its top is on row 5
  // although the text starts on row 8; with text from row 7 it is on row 5 as well.
  EXPECT_EQ(s.row_text(5, 10, 75), "┌" + std::string() + [] {
    std::string line;
    for (int i = 0; i < 64; ++i) line += "─";
    return line;
  }() + "┐");
  EXPECT_EQ(s.row_text(8, 13, 17), "alpha");
  EXPECT_EQ(s.row_text(9, 13, 22), "beta gamma");
  EXPECT_EQ(s.at(13, 8).fg, color::light_gray);
  EXPECT_EQ(s.at(13, 8).bg, color::black);
  // Columns 11 to 74 are the 64 cells inside the border. A blank row above the text proves that
  // the pattern is covered there too.
  EXPECT_EQ(s.row_text(7, 11, 74), std::string(64, ' '));
  EXPECT_EQ(s.at(76, 6).ch, 0xB0);   // shadow
  // By now con.screen() holds the restored pattern, so this compares the cell left of the border
  // with what fill_pattern put there.
  EXPECT_EQ(s.at(9, 6), con.screen().at(9, 6));   // outside the window: untouched
}

TEST(ShowHelpWindow, WaitsForEscEnterOrSpace) {
  for (int finishing : {key::esc, key::enter, key::space}) {
    // F1 goes in as two bytes, 0 and its scan code, and neither may end the wait.
    MemoryConsole con("abc" + keys({key::f1, key::tab, finishing}) + "left over");
    con.textmode();
    EXPECT_TRUE(show_help_window(con, {"x"}, 13, 7));
    // Reading 'l' proves that nothing beyond the finishing key was consumed; one byte too many
    // would give 'e'.
    EXPECT_EQ(read_key(con), 'l') << finishing;   // the window stopped at the finishing key
  }
}

TEST(ShowHelpWindow, OverAScreenThatCouldNotBeSavedItClearsAndSaysSo) {
  MemoryConsole con(keys({key::esc}));
  con.textmode();
  fill_pattern(con);
  // The null pointer stands for the missing saved screen. The false result tells the caller to
  // draw its page again.
  EXPECT_FALSE(show_help_window_over(con, {"only line"}, 13, 7, nullptr));
  // Everything outside the window was cleared; the window stays until the caller redraws.
  EXPECT_EQ(con.screen().row_text(1), std::string(80, ' '));
  EXPECT_EQ(con.screen().row_text(20), std::string(80, ' '));
  EXPECT_EQ(con.screen().row_text(7, 13, 21), "only line");
  EXPECT_EQ(con.screen().at(10, 5).ch, 0xDA);
}

// The topic expected for a field of a page, and the screen row on which its text starts.
struct TopicCase {
  int page, field, topic, first_row;
  std::string first_line, last_line;
};

TEST(HelpTopics, EachPageAndFieldHasItsTopicAndRows) {
  const TopicCase cases[] = {
      {1, 1, 95, 7, "The archive support screen allows you to specify", "documentation for tips."},
      {1, 12, 95, 7, "The archive support screen allows you to specify", "documentation for tips."},
      {2, 4, 1, 7, "You can enter up to ten extensions which you want to",
       "are considered to be executables."},
      {3, 1, 11, 8, "Specify (Y)es if you want Morvaine to scan not only", "paths specified."},
      {3, 2, 12, 8, "Specify (Y)es if you want Morvaine to record duplicate",
       "uploads if Log Uploads is enabled"},
      {3, 3, 13, 7, "Specify the default work directory Vextrel should use.",
       "delete the contents of it)."},
      {4, 1, 21, 8, "Specify the percentage of executables which must be new", "archive will pass."},
      {4, 2, 22, 8, "Specify the percentage of files which must be new", "archive will pass."},
      {4, 3, 23, 8, "Vextrel defaults to not recording each time it is run", "uploads scanned."},
  };
  // In the rows for pages 3 and 4 the topic is (page - 2) * 10 + field, so page 4, field 3 gives
  // 23. Fields 1 and 12 of page 1 share topic 95.
  for (const TopicCase& c : cases) {
    const int topic = help_topic_for(c.page, c.field);
    EXPECT_EQ(topic, c.topic) << c.page << "/" << c.field;
    const HelpTopic t = help_topic(topic);
    // Stops the test before front() and back() would read an empty list.
    ASSERT_FALSE(t.lines.empty());
    EXPECT_EQ(t.column, 13);
    EXPECT_EQ(t.first_row, c.first_row) << topic;
    EXPECT_EQ(t.lines.front(), c.first_line) << topic;
    EXPECT_EQ(t.lines.back(), c.last_line) << topic;
  }
  // The table compares just the first and last lines; the counts catch a line lost or added
  // between them.
  EXPECT_EQ(help_topic(95).lines.size(), 7u);
  EXPECT_EQ(help_topic(1).lines.size(), 6u);
  EXPECT_EQ(help_topic(12).lines.size(), 5u);
  EXPECT_EQ(help_topic(13).lines.size(), 7u);
  EXPECT_EQ(help_topic(23).lines.size(), 4u);
  // Topic 22 shares lines 2 to 5 with topic 21.
  const HelpTopic t21 = help_topic(21), t22 = help_topic(22);
  ASSERT_EQ(t22.lines.size(), 5u);
  // Starts at 1 because the first lines differ: one speaks of executables, the other of files.
  for (std::size_t i = 1; i < 5; ++i) EXPECT_EQ(t22.lines[i], t21.lines[i]);
  EXPECT_EQ(t21.lines[1], "for an archive to be considered unique.  If either the");
}

TEST(HelpTopics, AnUnknownTopicSaysSoAtColumn30Row13) {
  // 0 and 30 have no text, although help_return_page gives them pages 3 and 4.
  for (int topic : {0, 2, 14, 30, 50, 96}) {
    const HelpTopic t = help_topic(topic);
    ASSERT_EQ(t.lines.size(), 1u);
    EXPECT_EQ(t.lines[0], "Requested Topic Unknown!");
    EXPECT_EQ(t.column, 30);
    EXPECT_EQ(t.first_row, 13);
  }
}

TEST(HelpTopics, EachTopicReturnsToItsPage) {
  // Most cases sit where the result changes: 20 gives page 3 and 21 page 4, 30 gives 4 and 31
  // gives -2, 90 gives -2 and 91 gives 1. The -2 means that there is no page to return to.
  const std::pair<int, int> cases[] = {{1, 2},  {0, 3},  {11, 3}, {13, 3}, {20, 3},
                                       {21, 4}, {23, 4}, {30, 4}, {31, -2}, {60, -2},
                                       {90, -2}, {91, 1}, {95, 1}};
  for (const auto& [topic, page] : cases) EXPECT_EQ(help_return_page(topic), page) << topic;
}

TEST(RunHelpTopic, ARestoredScreenGoesOnWithTheSameField) {
  MemoryConsole con(keys({key::esc}));
  con.textmode();
  SetupState state;
  state.page = 3;
  state.field = 2;
  // Topic 12 belongs to page 3, the page already shown, so the restored screen can be used as it
  // is.
  EXPECT_EQ(run_help_topic(con, state, 12), HelpStep::same_field);
  EXPECT_EQ(state.page, 3);
  EXPECT_EQ(state.field, 2);
}

TEST(RouteAfterHelp, WithoutARestoredScreenThePageIsDrawnAnew) {
  struct Case {
    int page, topic;
    bool restored;
    HelpStep step;
    int page_after;
  };
  // The restored flag is passed in, so both outcomes are checked without a console. Topic 60 has
  // no page, so it is an error with either flag and leaves the page number alone.
  const Case cases[] = {
      {2, 1, true, HelpStep::same_field, 2},   {2, 1, false, HelpStep::redraw, 2},
      {3, 13, true, HelpStep::same_field, 3},  {3, 13, false, HelpStep::redraw, 3},
      {4, 22, false, HelpStep::redraw, 4},     {1, 95, true, HelpStep::same_field, 1},
      {1, 60, true, HelpStep::error, 1},       {1, 60, false, HelpStep::error, 1},
  };
  for (const Case& c : cases) {
    SetupState state;
    state.page = c.page;
    state.field = 3;
    EXPECT_EQ(route_after_help(state, c.topic, c.restored), c.step) << c.topic << c.restored;
    EXPECT_EQ(state.page, c.page_after) << c.topic;
    EXPECT_EQ(state.field, 3);
  }
}

TEST(RunHelpTopic, ATopicFrom31To90IsAnError) {
  MemoryConsole con(keys({key::esc}));
  con.textmode();
  SetupState state;
  state.page = 4;
  // help_return_page has no page for 40, so closing the window normally does not help.
  EXPECT_EQ(run_help_topic(con, state, 40), HelpStep::error);
}

TEST(RunHelpTopic, ATopicOfAnotherPageSwitchesToIt) {
  MemoryConsole con(keys({key::esc}));
  con.textmode();
  SetupState state;
  state.page = 1;
  // Topic 21 returns to page 4. The window did restore the screen, but that screen shows page 1,
  // so a redraw is needed.
  EXPECT_EQ(run_help_topic(con, state, 21), HelpStep::redraw);
  EXPECT_EQ(state.page, 4);
}

}  // namespace
}  // namespace vx::setup
