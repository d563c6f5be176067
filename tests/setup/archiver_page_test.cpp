// Page 1, Archiver Support, on the memory console with C: on a temporary drive (the status
// lines look for the programs along PATH).
#include <gtest/gtest.h>

#include <string>

#include "setup/archiver_fields.h"
#include "setup/detect.h"
#include "setup/pages.h"
#include "setup/toolkit.h"
#include "tests/setup/env_var.h"
#include "tests/setup/key_script.h"
#include "tests/support/temp_drive.h"

namespace vx::setup {
namespace {

using testing::keys;
using testing::ScopedEnv;

// Runs the archiver page on scripted keys and checks the screen cells, the edited definitions and
// the way the page ends. The fixture starts with ZIP and ARJ in the first two slots and an empty
// C:\UTIL as the PATH directory, so a program is missing unless a test writes it. run() hands the
// shared config_ and state_ to the page; a test sets the selection before the call and reads the
// results from both after it. A script that runs out before a leaving key ends in PageExit::quit,
// with the last drawn page still on the console.
class ArchiverPageTest : public vx::test::TempDrive {
 protected:
  ArchiverPageTest() : path_("PATH", "C:\\UTIL") {
    make_dir("C:\\UTIL");
    ArchiverDef zip;
    zip.extension = "ZIP";
    // The extension must be set before this call, because the known values are chosen by it.
    fill_known_archiver(zip);
    ArchiverDef arj;
    arj.extension = "ARJ";
    fill_known_archiver(arj);
    config_.archivers[0] = zip;
    config_.archivers[1] = arj;
    config_.archiver_count = 2;
    state_.page = 1;
  }
  PageExit run(const std::string& script) {
    con_.push_keys(script);
    con_.textmode();
    draw_backdrop(con_);
    return run_archiver_page(con_, config_, state_);
  }
  std::string text(int row, int first, int last) const { return con_.screen().row_text(row, first, last); }

  ScopedEnv path_;
  MemoryConsole con_;
  DupeConfig config_;
  SetupState state_;
};

TEST_F(ArchiverPageTest, LayoutCellByCell) {
  // PKUNZIP.EXE alone exists, so row 17 reports it found and row 18 reports PKZIP.EXE missing.
  write_file("C:\\UTIL\\PKUNZIP.EXE", "program");
  EXPECT_EQ(run(""), PageExit::quit);
  EXPECT_EQ(text(24, 1, 12), "Page 1 of 4 ");
  EXPECT_EQ(text(1, 25, 54), "Vextrel Setup: Archive Support");   // 30 characters: column 25
  // at() takes the column before the row, the reverse of text().
  EXPECT_EQ(con_.screen().at(7, 3).ch, 0xDA);
  EXPECT_EQ(con_.screen().at(73, 21).ch, 0xD9);
  for (const ArchiverField& f : kArchiverFields) {
    // The last column is inclusive: a label of 5 characters fills columns 10 to 14.
    EXPECT_EQ(text(f.row, 10, 9 + static_cast<int>(f.label.size())), f.label);
    EXPECT_EQ(con_.screen().at(10, f.row).fg, color::white);
    EXPECT_EQ(con_.screen().at(10, f.row).bg, color::blue);
  }
  // Field 1 is being edited: the name right-aligned in its 20 cells.
  EXPECT_EQ(text(4, 40, 59), std::string(15, '_') + "PKZIP");
  EXPECT_EQ(text(5, 40, 44), "ZIP  ");
  EXPECT_EQ(text(6, 40, 54), "PKUNZIP.EXE    ");
  EXPECT_EQ(text(12, 40, 45), "-n -d ");
  EXPECT_EQ(text(14, 40, 44), "-z < ");
  EXPECT_EQ(text(17, 10, 39), "C:\\UTIL\\PKUNZIP.EXE found     ");
  EXPECT_EQ(text(18, 10, 54), "PKZIP.EXE not found!  Please put in path.    ");
  EXPECT_EQ(con_.screen().at(10, 17).fg, color::light_gray);
  EXPECT_EQ(con_.screen().at(10, 17).bg, color::blue);
}

TEST_F(ArchiverPageTest, OneProgramForBothLeavesRow18Empty) {
  // ARJ.EXE both packs and unpacks, so one status line covers the two program fields.
  state_.selection = 2;
  EXPECT_EQ(run(""), PageExit::quit);
  EXPECT_EQ(text(17, 10, 48), "ARJ.EXE not found!  Please put in path.");
  EXPECT_EQ(text(18, 8, 72), std::string(65, ' '));
}

TEST_F(ArchiverPageTest, ChangingTheExtensionFillsTheKnownValuesAtOnce) {
  state_.selection = 1;
  // To the extension field, type ARJ; the next pass shows the ARJ values.
  EXPECT_EQ(run("\tARJ\t"), PageExit::quit);
  const ArchiverDef& def = config_.archivers[0];
  EXPECT_EQ(def.name, "ARJ");
  EXPECT_EQ(def.dearchiver, "ARJ.EXE");
  EXPECT_EQ(def.dearchivecommand, "x");
  EXPECT_EQ(def.deletefileparms, "-d");   // kept from ZIP
  // The check runs one cell past the field's 20, so underscores or letters left over from editing
  // PKZIP would show.
  EXPECT_EQ(text(4, 40, 60), "ARJ" + std::string(18, ' '));
  EXPECT_EQ(text(8, 40, 49), "x         ");
  EXPECT_EQ(text(17, 10, 48), "ARJ.EXE not found!  Please put in path.");
  EXPECT_EQ(text(18, 10, 72), std::string(63, ' '));   // the old second line is gone
  // Two Tabs lead from field 1 to field 3, where the keys run out.
  EXPECT_EQ(state_.field, 3);
}

TEST_F(ArchiverPageTest, TheSameExtensionInOtherLettersChangesNothing) {
  // This differs from the "-n -d" that a fill for ZIP writes, so a refill would be noticed.
  config_.archivers[0].dearchiveparms = "-n -d -o-";
  EXPECT_EQ(run("\tzip\t"), PageExit::quit);
  EXPECT_EQ(config_.archivers[0].extension, "zip");
  EXPECT_EQ(config_.archivers[0].dearchiveparms, "-n -d -o-");
}

TEST_F(ArchiverPageTest, EditsFieldsInRowOrderWithWrap) {
  // Up from field 1 wraps to the last field, deletefileparms, and a second Up reaches
  // addcommentparms above it. The first character typed in each replaces the old value.
  std::string script = keys({key::up}) + "-x" + keys({key::up}) + "-y";
  script += keys({key::esc});
  EXPECT_EQ(run(script), PageExit::leave);
  EXPECT_EQ(config_.archivers[0].deletefileparms, "-x");
  EXPECT_EQ(config_.archivers[0].addcommentparms, "-y");
  EXPECT_EQ(state_.page, 0);
}

TEST_F(ArchiverPageTest, ANameOf20CellsKeeps19Characters) {
  EXPECT_EQ(run(std::string(20, 'N') + "\t"), PageExit::quit);
  EXPECT_EQ(config_.archivers[0].name, std::string(19, 'N'));
}

// The longest values of the page's narrower fields: 14-character programs in 12 cells and a
// 4-character extension in 3, typed whole and shown whole on the next pass.
TEST_F(ArchiverPageTest, TheLongestProgramsAndExtensionAreTypedWhole) {
  // TGZ4 matches no known archiver, so leaving the extension field fills nothing in and the
  // programs are the ones typed.
  EXPECT_EQ(run("\tTGZ4\tPKUNZIP386.EXE\tARJ32BETA1.EXE\t\t"), PageExit::quit);
  const ArchiverDef& def = config_.archivers[0];
  EXPECT_EQ(def.extension, "TGZ4");
  EXPECT_EQ(def.dearchiver, "PKUNZIP386.EXE");
  EXPECT_EQ(def.archiver, "ARJ32BETA1.EXE");
  EXPECT_EQ(text(5, 40, 44), "TGZ4 ");
  EXPECT_EQ(text(6, 40, 54), "PKUNZIP386.EXE ");
  EXPECT_EQ(text(7, 40, 54), "ARJ32BETA1.EXE ");
  EXPECT_EQ(text(17, 10, 57), "PKUNZIP386.EXE not found!  Please put in path.  ");
}

TEST_F(ArchiverPageTest, ADefinitionAboveTheCountCanBeShownAndEdited) {
  // Selection 4 is index 3, beyond the count of 2; editing there leaves the count alone.
  state_.selection = 4;
  EXPECT_EQ(run("LHA" + keys({key::page_down})), PageExit::leave);
  EXPECT_EQ(config_.archivers[3].name, "LHA");
  EXPECT_EQ(config_.archiver_count, 2);
  EXPECT_EQ(state_.page, 2);
}

}  // namespace
}  // namespace vx::setup
