// The setup program in a board directory: MORVAINE.INI, the default work directory and the
// PCBTEST.BAT lines come from the directory it was started through, not the current one.
#include <gtest/gtest.h>

#include <string>

#include "platform/drive_map.h"
#include "setup/setup_main.h"
#include "tests/setup/env_var.h"
#include "tests/support/temp_drive.h"

namespace vx::setup {
namespace {

using testing::ScopedEnv;

// The cut drops the program name and the backslash before it. A root keeps its backslash, because
// a bare "C:" would mean the current directory of that drive.
TEST(ProgramDirectoryOf, CutsBeforeTheLastBackslashAndKeepsARoot) {
  EXPECT_EQ(program_directory_of("C:\\SRV\\BBS\\VEXTREL\\KELVANTO"), "C:\\SRV\\BBS\\VEXTREL");
  EXPECT_EQ(program_directory_of("C:\\KELVANTO"), "C:\\");
  EXPECT_EQ(program_directory_of("D:\\A\\K"), "D:\\A");
}

// The current directory C:\NODE differs from the board directory, so a path built from the wrong
// one shows up in the results.
class SetupBoardDirTest : public vx::test::TempDrive {
 protected:
  SetupBoardDirTest() : path_("PATH", "C:\\UTIL") {
    make_dir("C:\\UTIL");
    make_dir("C:\\NODE");
    make_dir("C:\\SRV\\BBS\\VEXTREL");
    EXPECT_EQ(change_directory("C:\\NODE"), DosError::ok);
  }
  ScopedEnv path_;
};

TEST_F(SetupBoardDirTest, WithoutAnArgumentTheBoardsOwnFileIsRead) {
  write_file("C:\\SRV\\BBS\\VEXTREL\\MORVAINE.INI",
             "[Vextrel]\r\nVersion=Vextrel 1.0\r\nPercentALL=70\r\n");
  // The second file differs in PercentALL, so 70 and not 10 tells which one was loaded. Neither
  // sets Work, which therefore shows the default built from the board directory.
  write_file("C:\\NODE\\MORVAINE.INI", "[Vextrel]\r\nVersion=Vextrel 1.0\r\nPercentALL=10\r\n");
  DupeConfig config;
  SetupState state;
  ASSERT_EQ(setup_start({}, config, state, "C:\\SRV\\BBS\\VEXTREL"), 0);
  EXPECT_EQ(state.program_dir, "C:\\SRV\\BBS\\VEXTREL");
  EXPECT_EQ(state.ini_path, "C:\\SRV\\BBS\\VEXTREL\\MORVAINE.INI");
  EXPECT_EQ(config.PercentALL, 70);
  EXPECT_EQ(config.Work, "C:\\SRV\\BBS\\VEXTREL\\DUPEWORK");
}

TEST_F(SetupBoardDirTest, StartedInItsOwnDirectoryTheFileKeepsItsShortName) {
  EXPECT_EQ(change_directory("C:\\SRV\\BBS\\VEXTREL"), DosError::ok);
  DupeConfig config;
  SetupState state;
  // No file exists here, and that is no error: the defaults stand. The INI name is shortened, but
  // Work stays a full path.
  ASSERT_EQ(setup_start({}, config, state, "C:\\SRV\\BBS\\VEXTREL"), 0);
  EXPECT_EQ(state.ini_path, "MORVAINE.INI");
  EXPECT_EQ(config.Work, "C:\\SRV\\BBS\\VEXTREL\\DUPEWORK");
}

TEST_F(SetupBoardDirTest, AnArgumentStillNamesTheFileAndARootBoardHasOneBackslash) {
  DupeConfig config;
  SetupState state;
  ASSERT_EQ(setup_start({"C:\\NODE\\MORVAINE.INI"}, config, state, "C:\\SRV\\BBS\\VEXTREL"), 0);
  EXPECT_EQ(state.ini_path, "C:\\NODE\\MORVAINE.INI");
  ASSERT_EQ(setup_start({}, config, state, "C:\\"), 0);
  EXPECT_EQ(state.ini_path, "C:\\MORVAINE.INI");
  EXPECT_EQ(config.Work, "C:\\DUPEWORK");
}

TEST_F(SetupBoardDirTest, ABoardDirectoryTooDeepForItsFileStopsBeforeAnyEdit) {
  // 46 characters of directory leave MORVAINE.INI a path of 59; one more is too long.
  const std::string fits = "C:\\" + std::string(43, 'B');
  // The INI path is now 47 + 1 + 12 = 60 characters, while the work directory needs 47 + 9 = 56
  // and still fits, so the result is -8 and not -1.
  const std::string deep = fits + "B";
  DupeConfig config;
  SetupState state;
  EXPECT_EQ(setup_start({}, config, state, fits), 0);
  EXPECT_EQ(setup_start({}, config, state, deep), -8);
}

}  // namespace
}  // namespace vx::setup
