// The whole program on the memory console: start-up order, navigation between the screens,
// saving and the error exits.
#include "setup/setup_main.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/drive_map.h"
#include "platform/file_ops.h"
#include "tests/setup/env_var.h"
#include "tests/setup/golden_file.h"
#include "tests/setup/key_script.h"
#include "tests/support/temp_drive.h"

namespace vx::setup {
namespace {

using testing::keys;
using testing::ScopedEnv;
using testing::visible;

// The current directory C:\BBS\DUPE serves as the program directory wherever a test passes none.
// C:\UTIL is the whole PATH and starts empty, so a test controls what detection finds by the
// programs it puts there. With none there, a single ZIP definition stands, which the menu and save
// tests below rely on.
class SetupMainTest : public vx::test::TempDrive {
 protected:
  SetupMainTest() : path_("PATH", "C:\\UTIL") {
    make_dir("C:\\UTIL");
    make_dir("C:\\BBS\\DUPE");
    EXPECT_EQ(change_directory("C:\\BBS\\DUPE"), DosError::ok);
  }
  ScopedEnv path_;
};

TEST_F(SetupMainTest, WithoutAFileTheDetectedArchiversAndDefaultsStand) {
  write_file("C:\\UTIL\\ARJ.EXE", "program");
  write_file("C:\\UTIL\\RAR.EXE", "program");
  DupeConfig config;
  SetupState state;
  ASSERT_EQ(setup_start({}, config, state), 0);
  EXPECT_EQ(state.ini_path, "MORVAINE.INI");
  EXPECT_EQ(state.program_dir, "C:\\BBS\\DUPE");
  EXPECT_EQ(config.Work, "C:\\BBS\\DUPE\\DUPEWORK");
  EXPECT_EQ(config.archiver_count, 2);
  EXPECT_EQ(config.archivers[0].extension, "ARJ");
  EXPECT_EQ(config.archivers[1].extension, "RAR");
  EXPECT_EQ(config.exe_ext_count, 2);
  EXPECT_EQ(config.EXEExt[0], "EXE");
  EXPECT_EQ(config.EXEExt[1], "COM");
  EXPECT_TRUE(config.Recurse);
  EXPECT_FALSE(config.LogDupes);
  EXPECT_FALSE(config.LogUploads);
  EXPECT_EQ(config.PercentEXE, 1);
  EXPECT_EQ(config.PercentALL, 50);
  // Start-up leaves the program on the main menu with its first item, Archiver Setup, selected.
  // The key scripts below count their moves from there.
  EXPECT_EQ(state.page, 0);
  EXPECT_EQ(state.selection, 1);
  EXPECT_FALSE(state.archive_menu);
}

TEST_F(SetupMainTest, TheFileIsLaidOverDetectionAndDefaults) {
  // Detection fills slot 0 with the ZIP values first. The file's [ARJ] section is then read into
  // the same slot and replaces just the keys it has.
  write_file("C:\\UTIL\\PKUNZIP.EXE", "program");
  write_file("C:\\CFG\\MORVAINE.INI",
             "[Vextrel]\r\nVersion=Vextrel 1.0\r\nArchiver=ARJ\r\nPercentALL=70\r\n"
             "[ARJ]\r\nname=My ARJ\r\nextension=ARJ\r\n");
  DupeConfig config;
  SetupState state;
  ASSERT_EQ(setup_start({"C:\\CFG\\MORVAINE.INI"}, config, state), 0);
  EXPECT_EQ(state.ini_path, "C:\\CFG\\MORVAINE.INI");
  EXPECT_EQ(config.PercentALL, 70);
  // PercentEXE is not in the file, so the default stays. The two lists behave differently: the
  // file's own lines decide their counts, even when there are none.
  EXPECT_EQ(config.PercentEXE, 1);
  EXPECT_EQ(config.archiver_count, 1);
  // Keys missing from [ARJ] keep what detection put into the first slot.
  EXPECT_EQ(config.archivers[0].name, "My ARJ");
  EXPECT_EQ(config.archivers[0].extension, "ARJ");
  EXPECT_EQ(config.archivers[0].dearchiver, "PKUNZIP.EXE");
  // No EXEExt lines: the list is empty.
  EXPECT_EQ(config.exe_ext_count, 0);
}

// Without a Version line none of the section's values are taken. The count of 2 shows the default
// EXE and COM still standing, where the file's single EXEExt would have given 1.
TEST_F(SetupMainTest, AFileWithoutVersionIsIgnored) {
  write_file("C:\\BBS\\DUPE\\MORVAINE.INI", "[Vextrel]\r\nPercentALL=70\r\nEXEExt=BAT\r\n");
  DupeConfig config;
  SetupState state;
  ASSERT_EQ(setup_start({}, config, state), 0);
  EXPECT_EQ(config.PercentALL, 50);
  EXPECT_EQ(config.exe_ext_count, 2);
}

TEST_F(SetupMainTest, ADefaultWorkDirectoryOver59CharactersIsErrorMinus1) {
  // C:\ and the directory, then \DUPEWORK (9): a directory of 48 characters gives 60.
  const std::string deep = "C:\\" + std::string(47, 'D');   // "C:\" + 47 = 50, +9 = 59
  make_dir(deep);
  ASSERT_EQ(change_directory(deep), DosError::ok);
  DupeConfig config;
  SetupState state;
  EXPECT_EQ(setup_start({}, config, state), 0);
  EXPECT_EQ(config.Work.size(), 59u);
  const std::string deeper = "C:\\" + std::string(48, 'D');
  make_dir(deeper);
  ASSERT_EQ(change_directory(deeper), DosError::ok);
  // The INI path is the short name MORVAINE.INI here, so its length cannot be the cause; the 60
  // characters of the work directory are.
  EXPECT_EQ(setup_start({}, config, state), -1);
  MemoryConsole con(keys({key::esc}));
  // The exit code is the error as an unsigned byte: 256 - 1 = 255. The Esc in the script would
  // save if a menu were reached, so the key left over and the missing file both show an early end.
  EXPECT_EQ(setup_main(con, {}), 255);
  EXPECT_EQ(con.screen().row_text(2, 1, 19), "Execution Error: -1");
  EXPECT_TRUE(con.keys_left());   // ended before any menu
  EXPECT_FALSE(exists(deeper + "\\MORVAINE.INI"));
}

TEST_F(SetupMainTest, AtTheRootTheWorkDirectoryHasOneBackslash) {
  ASSERT_EQ(change_directory("C:\\"), DosError::ok);
  DupeConfig config;
  SetupState state;
  ASSERT_EQ(setup_start({}, config, state), 0);
  EXPECT_EQ(state.program_dir, "C:\\");
  EXPECT_EQ(config.Work, "C:\\DUPEWORK");
}

TEST_F(SetupMainTest, AnIniPathOver59CharactersStopsBeforeAnyEdit) {
  DupeConfig config;
  SetupState state;
  // 3 + 57 = 60 characters fail and 3 + 56 = 59 pass. The second call also shows that a named file
  // need not exist.
  EXPECT_EQ(setup_start({"C:\\" + std::string(57, 'P')}, config, state), -8);
  EXPECT_EQ(setup_start({"C:\\" + std::string(56, 'P')}, config, state), 0);
}

TEST_F(SetupMainTest, EscOnTheMainMenuSavesAndEndsWith0) {
  MemoryConsole con(keys({key::esc}));
  EXPECT_EQ(setup_main(con, {}), 0);
  const std::string ini = read_file("C:\\BBS\\DUPE\\MORVAINE.INI");
  // The lists are written last entry first, so EXE, COM comes out as COM, EXE. Loading reverses
  // them again.
  EXPECT_TRUE(ini.starts_with("[Vextrel]\r\nEXEExt=COM\r\nEXEExt=EXE\r\nArchiver=ZIP\r\n")) << visible(ini);
  EXPECT_NE(ini.find("Work=C:\\BBS\\DUPE\\DUPEWORK\r\n"), std::string::npos);
  EXPECT_EQ(con.screen().row_text(4, 1, 20), "Configuration saved.");
}

TEST_F(SetupMainTest, TheEndOfTheKeysEndsWithoutSaving) {
  // The keys run out in the middle of a field on page 2. Only Esc on the main menu saves, so the
  // typed text is lost and no file appears.
  MemoryConsole con(keys({key::down, key::enter}) + "BAT");
  EXPECT_EQ(setup_main(con, {}), kExitInputEnded);
  EXPECT_FALSE(exists("C:\\BBS\\DUPE\\MORVAINE.INI"));
}

TEST_F(SetupMainTest, EnterOnUploadProcessingOpensPage4) {
  // Up from the first item wraps to the last one, Upload Processing. The script ends there on
  // purpose: the page stays on the screen for the checks, and the exit code is the one for ended
  // input.
  MemoryConsole con(keys({key::up, key::enter}));
  EXPECT_EQ(setup_main(con, {}), kExitInputEnded);
  EXPECT_EQ(con.screen().row_text(24, 1, 11), "Page 4 of 4");
  EXPECT_EQ(con.screen().row_text(1, 24, 55), "Vextrel Setup: Upload Processing");
}

TEST_F(SetupMainTest, EnterOnArchiverSetupOpensTheArchiveMenu) {
  MemoryConsole con(keys({key::enter}));
  EXPECT_EQ(setup_main(con, {}), kExitInputEnded);
  EXPECT_EQ(con.screen().row_text(1, 27, 53), "Vextrel Setup: Archive Menu");
  EXPECT_EQ(con.screen().row_text(7, 29, 35), "1) ZIP ");
}

TEST_F(SetupMainTest, EscFromAPageReachedByPagingReturnsToItsMenu) {
  // Archive menu, page 1, PgDn twice to page 3, Esc: the archive menu again.
  MemoryConsole con(keys({key::enter, key::enter, key::page_down, key::page_down, key::esc}));
  EXPECT_EQ(setup_main(con, {}), kExitInputEnded);
  EXPECT_EQ(con.screen().row_text(1, 27, 53), "Vextrel Setup: Archive Menu");
}

TEST_F(SetupMainTest, PagingWrapsBothWays) {
  {
    MemoryConsole con(keys({key::up, key::enter, key::page_down}));
    EXPECT_EQ(setup_main(con, {}), kExitInputEnded);
    EXPECT_EQ(con.screen().row_text(24, 1, 11), "Page 1 of 4");
  }
  {
    MemoryConsole con(keys({key::enter, key::enter, key::page_up}));
    EXPECT_EQ(setup_main(con, {}), kExitInputEnded);
    EXPECT_EQ(con.screen().row_text(24, 1, 11), "Page 4 of 4");
  }
}

TEST_F(SetupMainTest, AReadOnlyFileEndsWithExecutionErrorMinus3And253) {
  write_file("C:\\BBS\\DUPE\\MORVAINE.INI", "[Vextrel]\r\nVersion=Vextrel 1.0\r\n");
  ASSERT_EQ(set_attributes("C:\\BBS\\DUPE\\MORVAINE.INI", attr::read_only), DosError::ok);
  MemoryConsole con(keys({key::esc}));
  // The file can still be read, so start-up succeeds and the error comes from the save that Esc
  // starts. The exit code is 256 - 3 = 253.
  EXPECT_EQ(setup_main(con, {}), 253);
  EXPECT_EQ(con.screen().row_text(2, 1, 19), "Execution Error: -3");
  EXPECT_EQ(con.screen().row_text(3, 1, 42), "Error writing MORVAINE.INI or MORVAINE.IN~");
}

TEST_F(SetupMainTest, AStrayCtrlZEndsWithExecutionErrorMinus5And251) {
  // The escape \x1a ends at the bracket because that is no hex digit. A letter from A to F
  // directly after it would be taken into the escape. The section behind the Ctrl-Z is what makes
  // it stray.
  write_file("C:\\BBS\\DUPE\\MORVAINE.INI", "[Paths]\r\nA=1\r\n\x1a[Morvaine]\r\nVersion=2.10\r\n");
  MemoryConsole con(keys({key::esc}));
  EXPECT_EQ(setup_main(con, {}), 251);
  EXPECT_EQ(con.screen().row_text(2, 1, 19), "Execution Error: -5");
  EXPECT_EQ(con.screen().row_text(3, 1, 28), "Stray Ctrl-Z in MORVAINE.INI");
}

TEST_F(SetupMainTest, EditsOnEveryPageReachTheFile) {
  std::string script;
  script += keys({key::down, key::enter});            // page 2
  // Typing into a field just entered replaces its old value, so BAT needs no deleting first. The
  // same holds for Work and PercentEXE below.
  script += keys({key::tab}) + "BAT" + keys({key::page_down});   // slot 2 COM -> BAT; page 3
  script += "n\t\tC:\\W" + keys({key::page_down});     // Recurse No, Work C:\W; page 4
  script += "5\t" + keys({key::esc});                  // PercentEXE 5; menu
  // Paging from page 2 to page 4 did not move the menu selection, so one Up is enough to reach the
  // first item.
  script += keys({key::up});                           // from item 2 to Archiver Setup
  script += keys({key::enter, key::alt_i, key::down, key::enter});   // add; open definition 2
  // The extension goes in before the name: leaving its field brings in the LHA values, and the
  // name typed afterwards stands.
  script += "\tLZH" + keys({key::shift_tab}) + "Mine" + keys({key::esc});   // LHA values, a name
  script += keys({key::esc, key::esc});                // main menu, save
  MemoryConsole con(script);
  // A result of 0 also shows that the script stayed in step with the screens. One key too few and
  // it would end with kExitInputEnded and no file.
  EXPECT_EQ(setup_main(con, {}), 0);
  DupeConfig saved;
  ASSERT_EQ(load_config("C:\\BBS\\DUPE\\MORVAINE.INI", saved), 0);
  EXPECT_EQ(saved.exe_ext_count, 2);
  EXPECT_EQ(saved.EXEExt[0], "BAT");   // reversed by the save
  EXPECT_EQ(saved.EXEExt[1], "EXE");
  EXPECT_FALSE(saved.Recurse);
  EXPECT_EQ(saved.Work, "C:\\W");
  EXPECT_EQ(saved.PercentEXE, 5);
  ASSERT_EQ(saved.archiver_count, 2);
  // The added definition was second in the program, after ZIP, and comes first here because the
  // save turned the list round.
  EXPECT_EQ(saved.archivers[0].name, "Mine");
  EXPECT_EQ(saved.archivers[0].extension, "LZH");
  EXPECT_EQ(saved.archivers[0].dearchiver, "LHA.EXE");
  EXPECT_EQ(saved.archivers[1].extension, "ZIP");
}

}  // namespace
}  // namespace vx::setup
