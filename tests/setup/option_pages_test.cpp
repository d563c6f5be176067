// Pages 2, 3 and 4 on the memory console: layout cell by cell, fields and their storing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "setup/pages.h"
#include "setup/toolkit.h"
#include "tests/setup/key_script.h"

namespace vx::setup {
namespace {

using testing::keys;

DupeConfig defaults() {
  DupeConfig config;
  config.EXEExt[0] = "EXE";
  config.EXEExt[1] = "COM";
  config.exe_ext_count = 2;
  config.Work = "C:\\VEXTREL\\DUPEWORK";
  config.Recurse = true;
  config.PercentEXE = 1;
  config.PercentALL = 50;
  config.archiver_count = 1;
  return config;
}

struct PageRun {
  MemoryConsole con;
  DupeConfig config = defaults();
  SetupState state;
  PageExit exit = PageExit::quit;

  PageRun(int page, const std::string& script) : con(script) {
    state.page = page;
    con.textmode();
    draw_backdrop(con);
  }
  void go(PageExit (*page)(Console&, DupeConfig&, SetupState&)) {
    exit = page(con, config, state);
  }
  std::string text(int row, int first, int last) const {
    return con.screen().row_text(row, first, last);
  }
};

void expect_page_frame(const PageRun& r, int page, const std::string& title, int top, int bottom) {
  EXPECT_EQ(r.text(24, 1, 12), "Page " + std::to_string(page) + " of 4 ");
  EXPECT_EQ(r.text(24, 16, 80),
            " F1  Help    PgDn  Next Page     PgUp  Previous Page    Esc  Menu");
  const int lead = 40 - static_cast<int>(title.size()) / 2 - 1;
  EXPECT_EQ(r.text(1, lead + 1, lead + static_cast<int>(title.size())), title);
  EXPECT_EQ(r.con.screen().at(7, top).ch, 0xDA);
  EXPECT_EQ(r.con.screen().at(73, bottom).ch, 0xD9);
  EXPECT_EQ(r.con.screen().at(8, top + 1).bg, color::blue);
}

TEST(ExtensionsPage, LayoutCellByCell) {
  PageRun r(2, "");
  r.go(run_extensions_page);
  EXPECT_EQ(r.exit, PageExit::quit);
  expect_page_frame(r, 2, "Vextrel Setup: Executable Extensions", 5, 19);
  EXPECT_EQ(r.text(6, 10, 30), "Executable extensions");
  for (int i = 1; i <= 10; ++i) {
    const std::string label = "Extension " + std::to_string(i);
    EXPECT_EQ(r.text(i + 7, 10, 9 + static_cast<int>(label.size())), label);
    EXPECT_EQ(r.text(i + 7, 22, 23), ": ");
  }
  // Slot 1 is the field being edited: right-aligned by its editor; the others left-aligned.
  EXPECT_EQ(r.text(8, 24, 26), "EXE");
  EXPECT_EQ(r.text(9, 24, 26), "COM");
  EXPECT_EQ(r.text(10, 24, 26), "___");
  EXPECT_EQ(r.con.screen().at(24, 9).fg, color::white);
  EXPECT_EQ(r.con.screen().at(24, 9).bg, color::blue);
  EXPECT_EQ(r.state.field, 1);
}

TEST(ExtensionsPage, PgDnPacksTheListAndTheNextVisitShowsIt) {
  // Slots EXE, empty, COM, BAT.
  const std::string script = keys({key::tab}) + keys({key::del, key::del, key::del, key::tab}) +
                             "COM\tBAT" + keys({key::page_down});
  PageRun r(2, script);
  r.go(run_extensions_page);
  EXPECT_EQ(r.exit, PageExit::leave);
  EXPECT_EQ(r.state.page, 3);
  EXPECT_EQ(r.config.exe_ext_count, 3);
  EXPECT_EQ(r.config.EXEExt[0], "EXE");
  EXPECT_EQ(r.config.EXEExt[1], "COM");
  EXPECT_EQ(r.config.EXEExt[2], "BAT");
  EXPECT_EQ(r.config.EXEExt[3], "");
  // Page 2 again shows them in slots 1 to 3.
  PageRun again(2, "");
  again.config = r.config;
  again.go(run_extensions_page);
  EXPECT_EQ(again.text(9, 24, 26), "COM");
  EXPECT_EQ(again.text(10, 24, 26), "BAT");
  EXPECT_EQ(again.text(11, 24, 26), "___");
}

TEST(ExtensionsPage, ShortSlotsAreShownLeftAligned) {
  PageRun r(2, "BA\t");
  r.go(run_extensions_page);
  EXPECT_EQ(r.text(8, 24, 26), "BA_");
}

TEST(StoreExtensionList, CutsAtTheFirstBlankAndPacks) {
  struct Case {
    ExtensionSlots slots;
    std::vector<std::string> stored;
  };
  const Case cases[] = {
      {{"EXE", "", "COM", "BAT"}, {"EXE", "COM", "BAT"}},
      {{"E X", " AB", "BA"}, {"E", "BA"}},
      {{}, {}},
      {{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"},
       {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}},
      {{"", "", "", "", "", "", "", "", "", "LST"}, {"LST"}},
  };
  for (const Case& c : cases) {
    DupeConfig config = defaults();
    config.EXEExt[5] = "OLD";
    store_extension_list(config, c.slots);
    ASSERT_EQ(config.exe_ext_count, static_cast<int>(c.stored.size()));
    for (std::size_t i = 0; i < MAX_EXE_EXTS; ++i) {
      EXPECT_EQ(config.EXEExt[i], i < c.stored.size() ? c.stored[i] : "") << i;
    }
  }
}

TEST(ExtensionsPage, EveryLeavingResultStoresTheList) {
  for (int k : {key::page_down, key::page_up, key::alt_w, key::end, key::esc}) {
    PageRun r(2, "BAT" + keys({k}));
    r.go(run_extensions_page);
    EXPECT_EQ(r.exit, PageExit::leave) << k;
    EXPECT_EQ(r.config.exe_ext_count, 2) << k;
    EXPECT_EQ(r.config.EXEExt[0], "BAT") << k;
  }
  // Moving between fields stores nothing yet.
  PageRun r(2, "BAT\t");
  r.go(run_extensions_page);
  EXPECT_EQ(r.config.EXEExt[0], "EXE");
}

TEST(ExtensionsPage, F1ThenEscReturnsToTheSameField) {
  PageRun r(2, keys({key::down, key::down, key::f1, key::esc}) + "SYS\t");
  r.go(run_extensions_page);
  EXPECT_EQ(r.exit, PageExit::quit);
  EXPECT_EQ(r.state.field, 4);
  EXPECT_EQ(r.state.page, 2);
  EXPECT_EQ(r.text(10, 24, 26), "SYS");   // the third field was edited after the help
}

TEST(DatabasePage, LayoutAndValues) {
  PageRun r(3, "");
  r.go(run_database_page);
  expect_page_frame(r, 3, "Vextrel Setup: Database Build", 4, 15);
  EXPECT_EQ(r.text(6, 10, 45), "Recurse subdirectories .............");
  EXPECT_EQ(r.text(8, 10, 45), "Log duplicate files ................");
  EXPECT_EQ(r.text(10, 10, 32), "Default work directory ");
  EXPECT_EQ(r.text(6, 50, 50), "Y");
  EXPECT_EQ(r.text(8, 50, 50), "N");
  EXPECT_EQ(r.text(11, 12, 51), "C:\\VEXTREL\\DUPEWORK" + std::string(21, ' '));
  EXPECT_EQ(r.con.screen().at(10, 6).fg, color::white);
  EXPECT_EQ(r.con.screen().at(10, 6).bg, color::blue);
}

TEST(DatabasePage, EditsGoIntoTheConfiguration) {
  PageRun r(3, "n\ty\tD:\\WORK" + keys({key::page_down}));
  r.go(run_database_page);
  EXPECT_EQ(r.exit, PageExit::leave);
  EXPECT_EQ(r.state.page, 4);
  EXPECT_FALSE(r.config.Recurse);
  EXPECT_TRUE(r.config.LogDupes);
  EXPECT_EQ(r.config.Work, "D:\\WORK");
}

// A Work value longer than the 40 cells of its field (a hand-edited file, a deep default
// directory) is shown whole; once it is shortened, the next pass leaves none of the old
// tail on the row.
TEST(DatabasePage, AShortenedLongWorkValueLeavesNoTailOnTheScreen) {
  const std::string long_work = "C:\\" + std::string(30, 'A') + "\\" + std::string(25, 'B');
  ASSERT_EQ(long_work.size(), CONFIG_WORK_SIZE - 1);
  struct Case {
    const char* what;
    std::string typed;      // on the Work field, before Tab
    std::string work;       // the value after the edit
  };
  const Case cases[] = {
      {"typed over", "C:\\X", "C:\\X"},
      {"left as it is", "", long_work},
  };
  for (const Case& c : cases) {
    PageRun r(3, keys({key::up}) + c.typed + "\t" + keys({key::esc}));
    r.config.Work = long_work;
    r.go(run_database_page);
    EXPECT_EQ(r.config.Work, c.work) << c.what;
    // Row 11 from column 12 to the box's inner edge: the value, then blanks.
    const std::string row = r.text(11, 12, 72);
    EXPECT_EQ(row, c.work + std::string(61 - c.work.size(), ' ')) << c.what;
  }
}

// A 59-character Work (a deep default directory) is edited whole in its 40 cells: Right and
// Del take one character, the rest stays, and the next pass shows the new value whole.
TEST(DatabasePage, ALongWorkValueIsEditedWholeInItsFortyCells) {
  const std::string work = R"(C:\PCBOARD\SYSTEMS\MAIN-NODE\UPLOAD-CHECKS\VEXTREL\DUPEWORK)";
  ASSERT_EQ(work.size(), CONFIG_WORK_SIZE - 1);
  PageRun r(3, keys({key::up, key::right, key::del, key::tab, key::esc}));
  r.config.Work = work;
  r.go(run_database_page);
  const std::string edited = "C" + work.substr(2);
  EXPECT_EQ(r.config.Work, edited);
  EXPECT_EQ(r.text(11, 12, 72), edited + std::string(61 - edited.size(), ' '));
}

TEST(DatabasePage, AnyLetterButYGivesNo) {
  for (const auto& [typed, expected] : std::vector<std::pair<std::string, bool>>{
           {"n", false}, {"x", false}, {"Y", true}, {"y", true}}) {
    PageRun r(3, typed + keys({key::esc}));
    r.config.Recurse = !expected;
    r.go(run_database_page);
    EXPECT_EQ(r.config.Recurse, expected) << typed;
    EXPECT_EQ(r.state.page, 0);
  }
}

// The screen while a help window waits for its key.
class PeekingConsole : public MemoryConsole {
 public:
  explicit PeekingConsole(std::string keys) : MemoryConsole(std::move(keys)) {}
  std::vector<ScreenBuffer> seen;

 protected:
  int read_key_byte() override {
    seen.push_back(screen());
    return MemoryConsole::read_key_byte();
  }
};

TEST(DatabasePage, F1ShowsTheTopicOfTheField) {
  struct Case {
    int field;
    int first_row;
    std::string first_line;
  };
  const Case cases[] = {
      {1, 8, "Specify (Y)es if you want Morvaine to scan not only"},
      {2, 8, "Specify (Y)es if you want Morvaine to record duplicate"},
      {3, 7, "Specify the default work directory Vextrel should use."},
  };
  for (const Case& c : cases) {
    std::string script;
    for (int i = 1; i < c.field; ++i) script += keys({key::tab});
    script += keys({key::f1, key::esc});
    PeekingConsole con(script);
    con.textmode();
    DupeConfig config = defaults();
    SetupState state;
    state.page = 3;
    draw_backdrop(con);
    EXPECT_EQ(run_database_page(con, config, state), PageExit::quit);
    // The screen seen by the key read that closes the window (Tabs, then the two bytes of F1).
    const ScreenBuffer& window = con.seen[static_cast<std::size_t>(c.field - 1 + 2)];
    EXPECT_EQ(window.row_text(c.first_row, 13, 12 + static_cast<int>(c.first_line.size())),
              c.first_line)
        << c.field;
    EXPECT_EQ(window.at(10, 5).ch, 0xDA);
    EXPECT_EQ(state.field, c.field);
    // And the page is back as it was around the window.
    EXPECT_EQ(con.screen().row_text(6, 10, 45), "Recurse subdirectories .............");
  }
}

TEST(UploadPage, LayoutAndValues) {
  PageRun r(4, "");
  r.config.PercentALL = 5;
  r.go(run_upload_page);
  expect_page_frame(r, 4, "Vextrel Setup: Upload Processing", 4, 15);
  EXPECT_EQ(r.text(6, 10, 45), "Percent executables must be new ....");
  EXPECT_EQ(r.text(8, 10, 45), "Percent all files that must be new .");
  EXPECT_EQ(r.text(10, 10, 45), "Log uploads to VEXTREL.LOG .........");
  EXPECT_EQ(r.text(6, 50, 51), "_1");   // field 1 being edited
  EXPECT_EQ(r.text(8, 50, 51), " 5");   // "%2d"
  EXPECT_EQ(r.text(10, 50, 50), "N");
}

TEST(UploadPage, PercentAllTypedAs5IsShownAs5OnTheNextPass) {
  PageRun r(4, "\t5\t");
  r.go(run_upload_page);
  EXPECT_EQ(r.config.PercentALL, 5);
  EXPECT_EQ(r.config.PercentEXE, 1);
  EXPECT_EQ(r.text(8, 50, 51), " 5");
  EXPECT_EQ(r.state.field, 3);
}

// Percentages from a hand-edited file can be wider than their 2-cell fields: each is shown
// whole, and once it changes the next pass leaves none of the old digits behind.
TEST(UploadPage, WideNumbersLeaveNoDigitsBehindWhenTheyChange) {
  struct Case {
    const char* what;
    std::string typed;          // on the two number fields
    std::int16_t percent_exe;   // after the edits
    std::string exe_row, all_row;   // columns 50 to 55 of rows 6 and 8
  };
  const Case cases[] = {
      // A negative value has no digits, so passing through its field stores 0.
      {"typed over", "5\t\t", 5, " 5    ", " 0    "},
      {"passed through", "\t\t", 32767, "32767 ", " 0    "},
  };
  for (const Case& c : cases) {
    PageRun r(4, c.typed + keys({key::esc}));
    r.config.PercentEXE = 32767;
    r.config.PercentALL = -123;
    r.go(run_upload_page);
    EXPECT_EQ(r.config.PercentEXE, c.percent_exe) << c.what;
    EXPECT_EQ(r.config.PercentALL, 0) << c.what;
    EXPECT_EQ(r.text(6, 50, 55), c.exe_row) << c.what;
    EXPECT_EQ(r.text(8, 50, 55), c.all_row) << c.what;
  }
}

TEST(UploadPage, FieldsWrapAndStoreTheirValues) {
  PageRun r(4, "99" + keys({key::up}) + "y" + keys({key::up}) + "7" + keys({key::up, key::up, key::esc}));
  r.go(run_upload_page);
  EXPECT_EQ(r.exit, PageExit::leave);
  EXPECT_EQ(r.config.PercentEXE, 99);
  EXPECT_TRUE(r.config.LogUploads);
  EXPECT_EQ(r.config.PercentALL, 7);
}

TEST(UploadPage, PagingFromPage4) {
  const std::pair<int, int> cases[] = {
      {key::page_down, 1}, {key::page_up, 3}, {key::alt_w, 1}, {key::end, 4}, {key::esc, 0}};
  for (const auto& [k, page] : cases) {
    PageRun r(4, keys({k}));
    r.go(run_upload_page);
    EXPECT_EQ(r.exit, PageExit::leave);
    EXPECT_EQ(r.state.page, page) << k;
  }
}

}  // namespace
}  // namespace vx::setup
