/*
 * Checks how names are classed and cut: a ZIP by its last four characters, executables and
 * external archivers by their last three against the configured lists, all without regard to case,
 * and the file name as what follows the last separator.
 */
#include "checker/scan/name_match.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

// The dot is part of the comparison, so XZIP fails, while a bare ".ZIP" is just long enough to
// match.
TEST(CheckNameMatch, ZipByTheLastFourCharacters) {
  const struct {
    const char* path;
    bool zip;
  } cases[] = {
      {"C:\\UP\\A.ZIP", true}, {"C:\\UP\\a.zip", true}, {"C:\\UP\\A.Zip", true},
      {"C:\\UP\\XZIP", false}, {"C:\\UP\\A.ZIPX", false}, {".ZIP", true},
      {"ZIP", false},          {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_zip_name(c.path), c.zip) << c.path;
}

// Three characters are compared with three: XARJ ends in ARJ and matches, and the entry EXEX
// counts as EXE. If the path or the entry has fewer than three characters there is no match, so an
// empty entry matches nothing.
TEST(CheckNameMatch, ExtensionByTheLastThreeCharactersNoDotNeeded) {
  const struct {
    const char* path;
    const char* entry;
    bool match;
  } cases[] = {
      {"C:\\UP\\A.ARJ", "ARJ", true},   {"C:\\UP\\XARJ", "ARJ", true},
      {"C:\\UP\\A.arj", "ARJ", true},   {"C:\\UP\\A.EXE", "exe", true},
      {"C:\\UP\\A.EXE", "EXEX", true},  // the first three characters of the entry
      {"C:\\UP\\A.EX", "EX", false},    // an entry shorter than three never matches
      {"C:\\UP\\A.LZH", "LZ", false},   {"C:\\UP\\A.LZH", "", false},
      {"C:\\UP\\A.LZH", "LZH", true},   {"EX", "EXE", false},
      {"C:\\UP\\A.COM", "EXE", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(extension_matches(c.path, c.entry), c.match) << c.path << " / " << c.entry;
  }
}

TEST(CheckNameMatch, ExecutablesAndArchiversFromTheConfiguration) {
  DupeConfig config;
  config.exe_ext_count = 2;
  config.EXEExt = {"EXE", "COM", "BAT"};   // BAT lies past the count: not in use
  EXPECT_TRUE(is_exe_name("C:\\A\\GAME.exe", config));
  EXPECT_TRUE(is_exe_name("C:\\A\\GAME.COM", config));
  EXPECT_FALSE(is_exe_name("C:\\A\\RUN.BAT", config));
  EXPECT_FALSE(is_exe_name("C:\\A\\README.TXT", config));

  config.archiver_count = 2;
  config.archivers[0].extension = "ARJ";
  config.archivers[1].extension = "ARJ";
  config.archivers[1].dearchiver = "second";
  config.archivers[2].extension = "LZH";   // past the count
  const ArchiverDef* arj = archiver_for("C:\\UP\\X.ARJ", config);
  ASSERT_NE(arj, nullptr);
  // Comparing addresses shows that the result points into config itself, so it must not be used
  // after config is gone.
  EXPECT_EQ(arj, &config.archivers[0]);    // the first match decides
  EXPECT_EQ(archiver_for("C:\\UP\\X.LZH", config), nullptr);
}

// Backslash, slash and the drive's colon all end the directory part; a name with none of them
// comes back whole.
TEST(CheckNameMatch, LastComponent) {
  EXPECT_EQ(last_component("C:\\PCB\\UPLOAD\\NEWFILE.ZIP"), "NEWFILE.ZIP");
  EXPECT_EQ(last_component("C:NEWFILE.ZIP"), "NEWFILE.ZIP");
  EXPECT_EQ(last_component("NEWFILE.ZIP"), "NEWFILE.ZIP");
  EXPECT_EQ(last_component("C:/UP/A.TXT"), "A.TXT");
}

}  // namespace
}  // namespace vx
