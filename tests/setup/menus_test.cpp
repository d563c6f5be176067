// The main menu and the archive menu: their screens and keys.
#include "setup/menus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/toolkit.h"
#include "tests/setup/key_script.h"

namespace vx::setup {
namespace {

using testing::keys;

// Fills the list from slot 0 and sets the count to match, because the archive menu lists and wraps
// by the count. The caller must not pass more names than config.archivers has slots.
DupeConfig with_extensions(const std::vector<std::string>& extensions) {
  DupeConfig config;
  for (std::size_t i = 0; i < extensions.size(); ++i) config.archivers[i].extension = extensions[i];
  config.archiver_count = static_cast<std::int16_t>(extensions.size());
  return config;
}

// Runs the menu over the backdrop until the keys run out or a key leaves it.
MenuStep run(MemoryConsole& con, DupeConfig& config, SetupState& state) {
  // The backdrop has to be there before the menu, which draws its box over it and leaves it
  // visible outside the shadow.
  con.textmode();
  draw_backdrop(con);
  // A script that runs out gives MenuStep::quit, so tests that end that way can examine the screen
  // as the last key left it.
  return run_menu(con, config, state);
}

// Both column ends are included, and columns count from 1.
void expect_colours(const MemoryConsole& con, int row, int first, int last, int fg, int bg,
                    const char* what) {
  for (int column = first; column <= last; ++column) {
    EXPECT_EQ(con.screen().at(column, row).fg, fg) << what << " col " << column;
    EXPECT_EQ(con.screen().at(column, row).bg, bg) << what << " col " << column;
  }
}

TEST(MainMenu, ScreenCellByCell) {
  // With no keys at all the menu ends at its first read, so the screen holds the first drawing.
  MemoryConsole con;
  DupeConfig config = with_extensions({"ZIP"});
  SetupState state;
  EXPECT_EQ(run(con, config, state), MenuStep::quit);
  const ScreenBuffer& s = con.screen();
  // Title bar: "Vextrel Setup: Main Menu" is 24 characters, so 27 blanks lead.
  EXPECT_EQ(s.row_text(1), std::string(27, ' ') + "Vextrel Setup: Main Menu" + std::string(29, ' '));
  // Box 7..73 x 5..17 in blue, its shadow at column 74 and row 18.
  EXPECT_EQ(s.at(7, 5).ch, 0xDA);
  // The corner codes are those of the DOS character set: 0xDA upper left, 0xBF upper right, 0xC0
  // lower left, 0xD9 lower right.
  EXPECT_EQ(s.at(73, 5).ch, 0xBF);
  EXPECT_EQ(s.at(7, 17).ch, 0xC0);
  EXPECT_EQ(s.at(73, 17).ch, 0xD9);
  EXPECT_EQ(s.at(74, 10), (Cell{0xB0, color::dark_gray, color::black}));
  EXPECT_EQ(s.at(8, 18), (Cell{0xB0, color::dark_gray, color::black}));
  // Column 75 still showing the backdrop proves that the shadow is one column wide.
  EXPECT_EQ(s.at(75, 10), (Cell{0xB0, color::light_red, color::blue}));   // backdrop
  const char* items[] = {" Archiver Setup ", " Executable Extensions ", " Database Building ",
                         " Upload Processing "};
  for (int i = 0; i < 4; ++i) {
    // The length includes the blanks around the text: " Archiver Setup " has 16 characters and
    // fills columns 29 to 44, so column 45 must be plain blue again.
    const int length = static_cast<int>(std::string(items[i]).size());
    EXPECT_EQ(s.row_text(7 + i, 29, 28 + length), items[i]);
    EXPECT_EQ(s.at(28 + length + 1, 7 + i).ch, ' ');
    EXPECT_EQ(s.at(28 + length + 1, 7 + i).bg, color::blue);
    // A fresh SetupState selects item 1, so the first row is the highlighted one.
    if (i == 0) {
      expect_colours(con, 7, 29, 28 + length, color::blue, color::light_gray, "highlight");
    } else {
      expect_colours(con, 7 + i, 29, 28 + length, color::white, color::blue, items[i]);
    }
  }
  // Row 24: "Menu Page", then the Esc cap at 70 and " Exit".
  EXPECT_EQ(s.row_text(24), "Menu Page" + std::string(60, ' ') + " Esc  Exit" + " ");
  // Nine characters and 60 blanks put the cap at column 70. " Esc " fills 70 to 74, " Exit" 75 to
  // 79, and column 80 stays blank.
  expect_colours(con, 24, 1, 9, color::white, color::black, "Menu Page");
  expect_colours(con, 24, 70, 74, color::black, color::light_gray, "Esc cap");
  expect_colours(con, 24, 75, 79, color::white, color::black, "Exit");
}

// The script holds raw key bytes; the selection is the item number, from 1, expected once they are
// used up.
struct MoveCase {
  const char* what;
  std::string script;
  int selection;
};

TEST(MainMenu, MovesTheHighlightWithWrap) {
  const MoveCase cases[] = {
      {"up on the first item highlights the fourth", keys({key::up}), 4},
      {"down", keys({key::down}), 2},
      {"right and Tab move down", keys({key::right, key::tab}), 3},
      {"left and Shift-Tab move up", keys({key::down, key::down, key::left, key::shift_tab}), 1},
      {"down past the fourth wraps to the first", keys({key::down, key::down, key::down, key::down}), 1},
      {"other keys are ignored", "x" + keys({key::home, key::f1}), 1},
  };
  for (const MoveCase& c : cases) {
    MemoryConsole con(c.script);
    DupeConfig config = with_extensions({"ZIP"});
    // Each case starts afresh on item 1. Down, Down, Left, Shift-Tab then goes 2, 3, 2, 1.
    SetupState state;
    EXPECT_EQ(run(con, config, state), MenuStep::quit) << c.what;
    EXPECT_EQ(state.selection, c.selection) << c.what;
    // Only the item numbered `selection` is highlighted.
    for (int i = 1; i <= 4; ++i) {
      // Item i stands on row 6 + i, and column 30 lies inside the text of all four items.
      EXPECT_EQ(con.screen().at(30, 6 + i).bg, i == c.selection ? color::light_gray : color::blue)
          << c.what << " item " << i;
    }
  }
}

TEST(MainMenu, EnterOpensTheArchiveMenuOrAPage) {
  // Each entry is the item, then the page and archive_menu flag expected. Item 1 keeps page 0 and
  // sets the flag; items 2 to 4 open the page of their own number.
  const std::pair<int, std::pair<int, bool>> cases[] = {
      {1, {0, true}}, {2, {2, false}}, {3, {3, false}}, {4, {4, false}}};
  for (const auto& [item, expected] : cases) {
    std::string script;
    // Item n takes n - 1 Downs, so item 3 is Down, Down, Enter.
    for (int i = 1; i < item; ++i) script += keys({key::down});
    script += keys({key::enter});
    MemoryConsole con(script);
    DupeConfig config = with_extensions({"ZIP"});
    SetupState state;
    EXPECT_EQ(run(con, config, state), MenuStep::redraw) << item;
    EXPECT_EQ(state.page, expected.first) << item;
    EXPECT_EQ(state.archive_menu, expected.second) << item;
    if (item == 1) {
      // Both menus share this field, so it must be 1 for the archive menu to start on its first
      // archiver.
      EXPECT_EQ(state.selection, 1);
    }
  }
}

TEST(MainMenu, EscSaves) {
  MemoryConsole con(keys({key::esc}));
  DupeConfig config = with_extensions({"ZIP"});
  SetupState state;
  // Esc is told apart from a script that runs out, which gives quit.
  EXPECT_EQ(run(con, config, state), MenuStep::save);
}

TEST(MainMenu, AltIAndAltDWorkOnTheArchiverList) {
  MemoryConsole con(keys({key::alt_i, key::down, key::alt_d}));
  DupeConfig config = with_extensions({"ZIP", "ARJ"});
  SetupState state;
  EXPECT_EQ(run(con, config, state), MenuStep::quit);
  // Added an empty third, then deleted definition 2 (the highlighted item's number).
  EXPECT_EQ(config.archiver_count, 2);
  EXPECT_EQ(config.archivers[0].extension, "ZIP");
  // The count went from 2 to 3 and back to 2: with ARJ deleted, the empty third definition moved
  // up into its place.
  EXPECT_EQ(config.archivers[1].extension, "");
}

TEST(ArchiveMenu, ScreenCellByCell) {
  // Down makes the menu draw item 1 plain again and highlight item 2, so both ways of drawing an
  // item are on the screen.
  MemoryConsole con(keys({key::down}));
  DupeConfig config = with_extensions({"ZIP", "ARJ", "RAR"});
  SetupState state;
  state.archive_menu = true;
  EXPECT_EQ(run(con, config, state), MenuStep::quit);
  const ScreenBuffer& s = con.screen();
  EXPECT_EQ(s.row_text(1, 27, 53), "Vextrel Setup: Archive Menu");
  EXPECT_EQ(s.at(7, 5).ch, 0xDA);
  // This box ends on row 19, two rows lower than that of the main menu.
  EXPECT_EQ(s.at(73, 19).ch, 0xD9);
  EXPECT_EQ(s.row_text(7, 29, 37), "1) ZIP   ");
  EXPECT_EQ(s.row_text(8, 29, 36), "2) ARJ  ");   // highlighted: "%d) %s " over "%d) %s    "
  EXPECT_EQ(s.row_text(9, 29, 37), "3) RAR   ");
  expect_colours(con, 7, 29, 37, color::white, color::blue, "item 1");
  // The highlighted text "2) ARJ " has one trailing blank and covers columns 29 to 35. The plain
  // text has four and reaches column 38, so 36 to 38 keep the plain colours.
  expect_colours(con, 8, 29, 35, color::blue, color::light_gray, "highlight");
  expect_colours(con, 8, 36, 38, color::white, color::blue, "rest of item 2");
  // Three archivers fill rows 7 to 9; the row after them stays empty.
  EXPECT_EQ(s.row_text(10, 29, 37), std::string(9, ' '));
  // Row 24: the key caps and legends.
  EXPECT_EQ(s.row_text(24, 1, 9), "Menu Page");
  // The cap counts its blanks, so " Alt-I " takes columns 15 to 21. Column 22 separates it from
  // the legend.
  EXPECT_EQ(s.row_text(24, 15, 21), " Alt-I ");
  EXPECT_EQ(s.row_text(24, 23, 34), "Add Archiver");
  EXPECT_EQ(s.row_text(24, 40, 46), " Alt-D ");
  EXPECT_EQ(s.row_text(24, 48, 62), "Delete Archiver");
  EXPECT_EQ(s.row_text(24, 70, 79), " Esc  Menu");
  expect_colours(con, 24, 15, 21, color::black, color::light_gray, "Alt-I cap");
  expect_colours(con, 24, 23, 34, color::white, color::black, "Add Archiver");
  expect_colours(con, 24, 40, 46, color::black, color::light_gray, "Alt-D cap");
  expect_colours(con, 24, 48, 62, color::white, color::black, "Delete Archiver");
}

TEST(ArchiveMenu, DeletingTheMiddleItemBlanksTheThirdLine) {
  MemoryConsole con(keys({key::down, key::alt_d}));
  DupeConfig config = with_extensions({"ZIP", "ARJ", "RAR"});
  SetupState state;
  state.archive_menu = true;
  EXPECT_EQ(run(con, config, state), MenuStep::quit);
  EXPECT_EQ(config.archiver_count, 2);
  EXPECT_EQ(con.screen().row_text(7, 29, 37), "1) ZIP   ");
  EXPECT_EQ(con.screen().row_text(8, 29, 35), "2) RAR ");
  // With two archivers left nothing is listed on row 9, so the old third line has to be blanked or
  // RAR would show twice.
  EXPECT_EQ(con.screen().row_text(9, 29, 37), std::string(9, ' '));
  // The highlight keeps its number, not its archiver: item 2 was ARJ and is now RAR.
  EXPECT_EQ(state.selection, 2);
}

TEST(ArchiveMenu, AltIAddsAnItemAndTheHighlightStays) {
  MemoryConsole con(keys({key::down, key::alt_i}));
  DupeConfig config = with_extensions({"ZIP", "ARJ", "RAR"});
  SetupState state;
  state.archive_menu = true;
  EXPECT_EQ(run(con, config, state), MenuStep::quit);
  EXPECT_EQ(config.archiver_count, 4);
  EXPECT_EQ(state.selection, 2);
  // The new definition has an empty extension, so after "4) " come just the four trailing blanks.
  EXPECT_EQ(con.screen().row_text(10, 29, 35), "4)     ");
  EXPECT_EQ(con.screen().at(30, 8).bg, color::light_gray);
}

TEST(ArchiveMenu, WrapsOverTheArchiverCount) {
  struct Case {
    std::string script;
    int selection;
  };
  // The wrap follows the archiver count, not the main menu's fixed four: Up from 1 gives 3, and
  // three Downs go 2, 3, 1.
  const Case cases[] = {{keys({key::up}), 3}, {keys({key::down, key::down, key::down}), 1}};
  for (const Case& c : cases) {
    MemoryConsole con(c.script);
    DupeConfig config = with_extensions({"ZIP", "ARJ", "RAR"});
    SetupState state;
    state.archive_menu = true;
    EXPECT_EQ(run(con, config, state), MenuStep::quit);
    EXPECT_EQ(state.selection, c.selection);
  }
}

TEST(ArchiveMenu, EnterOpensPage1AndEscReturnsToTheMainMenu) {
  {
    MemoryConsole con(keys({key::down, key::enter}));
    DupeConfig config = with_extensions({"ZIP", "ARJ"});
    SetupState state;
    state.archive_menu = true;
    EXPECT_EQ(run(con, config, state), MenuStep::redraw);
    EXPECT_EQ(state.page, 1);
    EXPECT_EQ(state.selection, 2);
    // The flag stays set while page 1 is open. Since paging leaves it alone, returning to page 0
    // leads back to this menu.
    EXPECT_TRUE(state.archive_menu);
  }
  {
    MemoryConsole con(keys({key::down, key::esc}));
    DupeConfig config = with_extensions({"ZIP", "ARJ"});
    SetupState state;
    state.archive_menu = true;
    EXPECT_EQ(run(con, config, state), MenuStep::redraw);
    EXPECT_EQ(state.page, 0);
    // Down had moved the selection to 2; Esc sets it back to 1, so the main menu starts on its
    // first item.
    EXPECT_EQ(state.selection, 1);
    EXPECT_FALSE(state.archive_menu);
  }
}

}  // namespace
}  // namespace vx::setup
