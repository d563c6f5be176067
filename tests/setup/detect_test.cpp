// The search along PATH, the detection of dearchivers and the fill-in of known archivers.
#include "setup/detect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/drive_map.h"
#include "setup/archiver_fields.h"
#include "tests/setup/env_var.h"
#include "tests/support/temp_drive.h"

namespace vx::setup {
namespace {

using testing::ScopedEnv;

// Checks how programs are searched for, which definitions detection writes, and which fields a
// change of extension fills in. The expected definitions are lists of twelve strings in the order
// of kArchiverFields, and fields() flattens a definition into the same order, so one comparison
// covers a whole definition. The search and detection tests put files on a temporary C: drive and
// replace PATH for their own scope. The fill test works on plain values and needs neither.
class DetectTest : public vx::test::TempDrive {};

// The fields of a definition in their fixed order.
std::vector<std::string> fields(const ArchiverDef& def) {
  std::vector<std::string> out;
  // Each entry carries a pointer to a member, so the order of kArchiverFields decides the order
  // here; reordering it means reordering the expected lists too.
  for (const ArchiverField& f : kArchiverFields) out.push_back(def.*f.member);
  return out;
}

// Detection expects "-n -d -o-" for ZIP where the fill test expects "-n -d", so the two cannot
// share one expected value.
const std::vector<std::string> kPkzip = {"PKZIP", "ZIP", "PKUNZIP.EXE", "PKZIP.EXE", "", "", "",
                                         "", "-n -d -o-", "-p -r", "-z <", "-d"};
const std::vector<std::string> kArj = {"ARJ", "ARJ", "ARJ.EXE", "ARJ.EXE", "x", "a", "c", "d",
                                       "-& -y -n -jo", "-& -y -r", "-z", ""};
const std::vector<std::string> kLha = {"LHA", "LZH", "LHA.EXE", "LHA.EXE", "x", "a", "", "d",
                                       "/m2", "/m2", "", "/m2"};
const std::vector<std::string> kRar = {"RAR", "RAR", "RAR.EXE", "RAR.EXE", "x", "a", "c", "d",
                                       "-std -c- -y", "-std -c- -r", "-z", "-std -c- -y"};

TEST_F(DetectTest, FindOnPathTriesTheCurrentDirectoryThenPathInOrder) {
  write_file("C:\\WORK\\ARJ.EXE", "here");
  write_file("C:\\UTIL\\ARJ.EXE", "util");
  write_file("C:\\UTIL\\RAR.EXE", "util");
  write_file("C:\\BIN\\RAR.EXE", "bin");
  write_file("C:\\BIN\\LHA.EXE", "bin");
  make_dir("C:\\TOOLS\\PKUNZIP.EXE");   // a directory of that name counts as well
  ASSERT_EQ(change_directory("C:\\WORK"), DosError::ok);
  // The entries cover a directory that does not exist, a trailing backslash that must not be
  // doubled in the result, and an empty entry that must not end the search.
  ScopedEnv path("PATH", "C:\\NOWHERE;C:\\UTIL\\;;C:\\BIN;C:\\TOOLS");
  // The name comes back in the letters it was asked for, as with arj.exe. A full path is answered
  // without going through PATH. Empty names, wildcards and a name that ends in a backslash find
  // nothing.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"ARJ.EXE", "C:\\WORK\\ARJ.EXE"},
      {"arj.exe", "C:\\WORK\\arj.exe"},
      {"RAR.EXE", "C:\\UTIL\\RAR.EXE"},
      {"LHA.EXE", "C:\\BIN\\LHA.EXE"},
      {"PKUNZIP.EXE", "C:\\TOOLS\\PKUNZIP.EXE"},
      {"C:\\BIN\\RAR.EXE", "C:\\BIN\\RAR.EXE"},
      {"MISSING.EXE", std::nullopt},
      {"", std::nullopt},
      {"*.EXE", std::nullopt},
      {"AR?.EXE", std::nullopt},
      {"C:\\UTIL\\", std::nullopt},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(find_on_path(name), expected) << name;
}

TEST_F(DetectTest, APathEntryWithADriveLetterOnlyUsesThatDrivesCurrentDirectory) {
  write_file("C:\\UTIL\\ARJ.EXE", "util");
  ASSERT_EQ(change_directory("C:\\UTIL"), DosError::ok);
  // Going back to the root makes C:UTIL mean C:\UTIL. With C:\UTIL still current, the relative
  // entry would mean C:\UTIL\UTIL.
  ASSERT_EQ(change_directory("C:\\"), DosError::ok);
  ScopedEnv path("PATH", "C:UTIL");
  EXPECT_EQ(find_on_path("ARJ.EXE"), "C:\\UTIL\\ARJ.EXE");
}

// One detection run: the definitions are expected from slot 0 on, and their number is the expected
// archiver_count.
struct DetectCase {
  const char* what;
  std::vector<std::string> programs;   // put into C:\UTIL, the only PATH entry
  std::vector<std::vector<std::string>> definitions;
};

// In the case with all four programs the files are written in the reverse order, so the result
// shows that detection follows its own order. With no program found the count is still 1, holding
// PKZIP.
TEST_F(DetectTest, DetectsInTheOrderPkunzipArjLhaRar) {
  const DetectCase cases[] = {
      {"ARJ and RAR", {"ARJ.EXE", "RAR.EXE"}, {kArj, kRar}},
      {"nothing found: PKZIP anyway", {}, {kPkzip}},
      {"all four", {"RAR.EXE", "LHA.EXE", "ARJ.EXE", "PKUNZIP.EXE"}, {kPkzip, kArj, kLha, kRar}},
      {"archivers alone are not searched for", {"PKZIP.EXE", "LHA.EXE"}, {kLha}},
  };
  int n = 0;
  for (const DetectCase& c : cases) {
    // Each case gets a directory of its own (C:\UTIL0, C:\UTIL1 and so on), since files of an
    // earlier case stay on the drive and would be detected again.
    const std::string dir = "C:\\UTIL" + std::to_string(n++);
    make_dir(dir);
    for (const std::string& p : c.programs) write_file(dir + "\\" + p, "program");
    ScopedEnv path("PATH", dir);
    DupeConfig config;
    // At most four definitions are detected, so slot 5 lies beyond what detection may write.
    config.archivers[5].name = "untouched";
    detect_archivers(config);
    ASSERT_EQ(config.archiver_count, static_cast<int>(c.definitions.size())) << c.what;
    for (std::size_t i = 0; i < c.definitions.size(); ++i) {
      EXPECT_EQ(fields(config.archivers[i]), c.definitions[i]) << c.what << " #" << i;
    }
    EXPECT_EQ(config.archivers[5].name, "untouched") << c.what;
  }
}

TEST_F(DetectTest, APkunzipInTheCurrentDirectoryIsFoundWithoutPath) {
  write_file("C:\\BBS\\PKUNZIP.EXE", "program");
  ASSERT_EQ(change_directory("C:\\BBS"), DosError::ok);
  ScopedEnv path("PATH", "");
  DupeConfig config;
  detect_archivers(config);
  EXPECT_EQ(config.archiver_count, 1);
  EXPECT_EQ(fields(config.archivers[0]), kPkzip);
  // PKZIP is also the result when nothing is found, so the checks above would pass without the
  // file; this one shows that it is found.
  EXPECT_EQ(find_on_path("PKUNZIP.EXE"), "C:\\BBS\\PKUNZIP.EXE");
}

// The lists hold values in the order of kArchiverFields. new_extension takes the place of the
// second value of before, as if it had just been typed.
struct FillCase {
  const char* what;
  std::vector<std::string> before;
  std::string new_extension;
  std::vector<std::string> after;
};

// The first three characters pick the known archiver, in either letter case, and LHA and LZH pick
// the same one. Where that archiver has no value for a field, the old one stays: ARJ switched to
// ZIP keeps the commands x, a, c and d. The extension stays as typed for ZIP, ARJ and LHA, while
// rar becomes RAR.
TEST(FillKnownArchiver, AppliesTheColumnOfTheNewExtension) {
  const FillCase cases[] = {
      {"a detected ARJ switched to ZIP keeps x, a, c, d", kArj, "ZIP",
       {"PKZIP", "ZIP", "PKUNZIP.EXE", "PKZIP.EXE", "x", "a", "c", "d", "-n -d", "-p -r", "-z <",
        "-d"}},
      {"lha over LZH fills LHA and keeps the extension as typed", kLha, "lha",
       {"LHA", "lha", "LHA.EXE", "LHA.EXE", "x", "a", "", "d", "/m2", "/m2", "", "/m2"}},
      {"rar becomes RAR", kPkzip, "rar",
       {"RAR", "RAR", "RAR.EXE", "RAR.EXE", "x", "a", "c", "d", "-std -c- -y", "-std -c- -r",
        "-z", "-std -c- -y"}},
      {"ARJ keeps deletefileparms", kPkzip, "arj",
       {"ARJ", "arj", "ARJ.EXE", "ARJ.EXE", "x", "a", "c", "d", "-& -y -n -jo", "-& -y -r", "-z",
        "-d"}},
      {"LZH keeps addcomment fields", kRar, "LZH",
       {"LHA", "LZH", "LHA.EXE", "LHA.EXE", "x", "a", "c", "d", "/m2", "/m2", "-z", "/m2"}},
      {"the first three characters decide", kArj, "ZIPX",
       {"PKZIP", "ZIPX", "PKUNZIP.EXE", "PKZIP.EXE", "x", "a", "c", "d", "-n -d", "-p -r", "-z <",
        "-d"}},
      {"an unknown extension changes nothing", kArj, "TGZ",
       {"ARJ", "TGZ", "ARJ.EXE", "ARJ.EXE", "x", "a", "c", "d", "-& -y -n -jo", "-& -y -r", "-z",
        ""}},
      {"a short one neither", kArj, "ZI",
       {"ARJ", "ZI", "ARJ.EXE", "ARJ.EXE", "x", "a", "c", "d", "-& -y -n -jo", "-& -y -r", "-z",
        ""}},
  };
  for (const FillCase& c : cases) {
    ArchiverDef def;
    // This also sets the old extension, so the new one has to be assigned after the loop.
    for (std::size_t i = 0; i < kArchiverFields.size(); ++i) def.*kArchiverFields[i].member = c.before[i];
    def.extension = c.new_extension;
    fill_known_archiver(def);
    EXPECT_EQ(fields(def), c.after) << c.what;
  }
}

}  // namespace
}  // namespace vx::setup
