// Saving: each single-valued option goes under its own key, and loading the file gives every
// option back. The example files of the other save tests hold the defaults only (both logging
// flags No), so they cannot tell the flags or the two percentages apart.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "config/dupe_config.h"
#include "platform/console/console.h"
#include "platform/file_ops.h"
#include "setup/save.h"
#include "tests/setup/env_var.h"
#include "tests/setup/golden_file.h"
#include "tests/support/temp_drive.h"

namespace vx::setup {
namespace {

using testing::ScopedEnv;
using testing::visible;

struct OptionCase {
  const char* what;
  bool recurse, log_dupes, log_uploads;
  std::int16_t percent_exe, percent_all;
  std::string work;
  std::string section;   // the [Vextrel] section as it must be written
};

class SaveOptionsTest : public vx::test::TempDrive {
 protected:
  SaveOptionsTest() : path_("PATH", "") { make_dir("C:\\VEXTREL"); }
  ScopedEnv path_;
};

TEST_F(SaveOptionsTest, EachOptionIsWrittenUnderItsOwnKeyAndLoadsBack) {
  const OptionCase cases[] = {
      {"only LogDupes", false, true, false, 7, 93, "C:\\W1",
       "[Vextrel]\r\nArchiver=ZIP\r\nVersion=Vextrel 1.0\r\nWork=C:\\W1\r\nRecurse=No\r\n"
       "LogDupes=Yes\r\nLogUploads=No\r\nPercentEXE=7\r\nPercentALL=93\r\n"},
      {"only LogUploads", false, false, true, 93, 7, "D:\\X\\Y",
       "[Vextrel]\r\nArchiver=ZIP\r\nVersion=Vextrel 1.0\r\nWork=D:\\X\\Y\r\nRecurse=No\r\n"
       "LogDupes=No\r\nLogUploads=Yes\r\nPercentEXE=93\r\nPercentALL=7\r\n"},
      {"only Recurse", true, false, false, 0, 100, "C:\\VEXTREL\\DUPEWORK",
       "[Vextrel]\r\nArchiver=ZIP\r\nVersion=Vextrel 1.0\r\nWork=C:\\VEXTREL\\DUPEWORK\r\n"
       "Recurse=Yes\r\nLogDupes=No\r\nLogUploads=No\r\nPercentEXE=0\r\nPercentALL=100\r\n"},
      {"negative and largest numbers, empty Work", false, false, false, -5, 32767, "",
       "[Vextrel]\r\nArchiver=ZIP\r\nVersion=Vextrel 1.0\r\nWork=\r\nRecurse=No\r\n"
       "LogDupes=No\r\nLogUploads=No\r\nPercentEXE=-5\r\nPercentALL=32767\r\n"},
  };
  for (const OptionCase& c : cases) {
    const std::string ini_path = "C:\\VEXTREL\\MORVAINE.INI";
    if (exists(ini_path)) {
      ASSERT_EQ(delete_file(ini_path), DosError::ok) << c.what;
    }
    DupeConfig config;
    config.archiver_count = 1;
    config.archivers[0].extension = "ZIP";
    config.Recurse = c.recurse;
    config.LogDupes = c.log_dupes;
    config.LogUploads = c.log_uploads;
    config.PercentEXE = c.percent_exe;
    config.PercentALL = c.percent_all;
    config.Work = c.work;
    SetupState state;
    state.ini_path = ini_path;
    state.program_dir = "C:\\VEXTREL";
    MemoryConsole con;
    ASSERT_EQ(write_config(con, config, state), 0) << c.what;

    const std::string ini = read_file(ini_path);
    EXPECT_EQ(visible(ini.substr(0, ini.find("[ZIP]"))), visible(c.section)) << c.what;

    // Loaded over a record whose every option differs from the saved one.
    DupeConfig loaded;
    loaded.Recurse = !c.recurse;
    loaded.LogDupes = !c.log_dupes;
    loaded.LogUploads = !c.log_uploads;
    loaded.PercentEXE = static_cast<std::int16_t>(c.percent_exe + 1);
    loaded.PercentALL = static_cast<std::int16_t>(c.percent_all - 1);
    loaded.Work = "unchanged";
    ASSERT_EQ(load_config(ini_path, loaded), 0) << c.what;
    EXPECT_EQ(loaded.Recurse, c.recurse) << c.what;
    EXPECT_EQ(loaded.LogDupes, c.log_dupes) << c.what;
    EXPECT_EQ(loaded.LogUploads, c.log_uploads) << c.what;
    EXPECT_EQ(loaded.PercentEXE, c.percent_exe) << c.what;
    EXPECT_EQ(loaded.PercentALL, c.percent_all) << c.what;
    EXPECT_EQ(loaded.Work, c.work) << c.what;
    EXPECT_EQ(loaded.Version, std::string(CONFIG_VERSION)) << c.what;
  }
}

}  // namespace
}  // namespace vx::setup
