/*
 * Pins how command line strings are taken apart into plain values, without touching a file or the
 * console. Paths are cut at fixed characters, the job argument becomes a scan mode plus a path or
 * list name, and length is judged against the profile's limit. The tests share no state, so their
 * order does not matter.
 */
#include "checker/driver/command_line.h"

#include <gtest/gtest.h>

#include <string>

#include "checker/profile.h"

namespace vx {
namespace {

TEST(StripToDirectory, CutsAfterTheLastBackslash) {
  const struct {
    const char* path;
    const char* dir;
  } cases[] = {
      {"C:\\PCB\\VEXTREL\\VEXTREL.EXE", "C:\\PCB\\VEXTREL\\"},
      {"C:\\VEXTREL.EXE", "C:\\"},
      {"C:\\PCB\\", "C:\\PCB\\"},
      {"C:VEXTREL.EXE", "C:"},        // no backslash: the drive's current directory
      {"VEXTREL.EXE", ""},            // no backslash: the current directory
      {"\\VEXTREL.EXE", ""},          // a backslash at index 0 is not taken
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(strip_to_directory(c.path), c.dir) << c.path;
}

// The prefixes are tested once each in the order -l, -f, -d, -a, on what the earlier ones left.
// "-f-dX" loses -f, then -d, which overrides the mode and leaves "X"; in "-d-fX" the turn of -f is
// over when -d goes, so "-fX" stays as the path.
TEST(JobArgument, PrefixesInOrderLastOneWins) {
  const struct {
    const char* arg;
    ScanMode mode;
    bool list;
    const char* job;
    const char* list_path;
  } cases[] = {
      {"C:\\FILES", MODE_PATH, false, "C:\\FILES", ""},
      {"-lVEXTREL.LST", MODE_PATH, true, "-lVEXTREL.LST", "VEXTREL.LST"},
      {"-LVEXTREL.LST", MODE_PATH, true, "-LVEXTREL.LST", "VEXTREL.LST"},
      {"-fC:\\UP\\X.ZIP", MODE_ARCHIVE_ONLY, false, "C:\\UP\\X.ZIP", ""},
      {"-FC:\\UP\\X.ZIP", MODE_ARCHIVE_ONLY, false, "C:\\UP\\X.ZIP", ""},
      {"-dC:\\UP", MODE_DIRECTORY, false, "C:\\UP", ""},
      {"-DC:\\UP", MODE_DIRECTORY, false, "C:\\UP", ""},
      {"-aC:\\UP\\X.ZIP", MODE_ANY, false, "C:\\UP\\X.ZIP", ""},
      {"-AC:\\UP\\X.ZIP", MODE_ANY, false, "C:\\UP\\X.ZIP", ""},
      {"-f-dX", MODE_DIRECTORY, false, "X", ""},
      {"-f-d-aX", MODE_ANY, false, "X", ""},
      {"-d-fX", MODE_DIRECTORY, false, "-fX", ""},   // -f is tested before -d
      {"-a-lX", MODE_ANY, false, "-lX", ""},         // -l is tested first of all
      {"-x", MODE_PATH, false, "-x", ""},
      {"-", MODE_PATH, false, "-", ""},
      {"-a", MODE_ANY, false, "", ""},
  };
  for (const auto& c : cases) {
    const JobArgument job = parse_job_argument(c.arg);
    EXPECT_EQ(job.mode, c.mode) << c.arg;
    EXPECT_EQ(job.list_run, c.list) << c.arg;
    // A list run is judged by list_path alone; its job_path is not compared.
    if (!c.list) {
      EXPECT_EQ(job.job_path, c.job) << c.arg;
    }
    EXPECT_EQ(job.list_path, c.list_path) << c.arg;
  }
}

TEST(WorkDirArgument, TrimsLineEndsAndOneBackslash) {
  EXPECT_EQ(work_dir_argument("C:\\~DUP1\\"), "C:\\~DUP1");
  EXPECT_EQ(work_dir_argument("C:\\~DUP1"), "C:\\~DUP1");
  EXPECT_EQ(work_dir_argument("C:\\~DUP1\\\\"), "C:\\~DUP1\\");
  // Blanks and line ends must go before the backslash, which is otherwise not the last character
  // and would stay.
  EXPECT_EQ(work_dir_argument("C:\\~DUP1\\ \r\n"), "C:\\~DUP1");
}

TEST(PathFits, LimitIsTheProfiles) {
  // The limit is inclusive: exactly path_max characters still fit.
  EXPECT_TRUE(path_fits(std::string(kProfile.path_max, 'A')));
  EXPECT_FALSE(path_fits(std::string(kProfile.path_max + 1, 'A')));
  EXPECT_EQ(kProfile.path_max, kProfile.name == "DOS" ? 59 : 255);
}

}  // namespace
}  // namespace vx
