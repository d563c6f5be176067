// Where DOS paths really are: identity, "lies within", drive roots, empty directories.
#include "platform/path_identity.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/drive_map.h"
#include "tests/support/temp_drive.h"

namespace vx::test {
namespace {

class PathIdentity : public TempDrive {};

TEST_F(PathIdentity, WithinComparesHostEntriesNotTexts) {
  write_file("C:\\VEXTREL\\MORVAINE.INI", "[Vextrel]\r\n");
  write_file("C:\\PCB\\UPLOAD\\NEW.TXT", "an upload");
  make_dir("C:\\ELSE");
  // Host links make text and place disagree: C:\ELSE\UP\NEW.TXT starts with C:\ELSE, yet its entry
  // lies in C:\PCB\UPLOAD, so the table wants it within PCB and not within ELSE.
  ASSERT_EQ(symlink(host_path("C:\\PCB\\UPLOAD").c_str(), host_path("C:\\ELSE\\UP").c_str()), 0);
  ASSERT_EQ(symlink(host_path("C:\\PCB").c_str(), host_path("C:\\PCBLINK").c_str()), 0);
  const struct {
    const char* inner;
    const char* outer;
    bool within;
  } cases[] = {
      {"C:\\VEXTREL\\MORVAINE.INI", "C:\\VEXTREL", true},
      {"C:\\VEXTREL\\MORVAINE.INI", "C:\\", true},
      {"C:\\VEXTREL\\MORVAINE.INI", "c:\\vextrel", true},       // case variants
      {"C:\\VEXTREL", "C:\\VEXTREL\\", true},                   // the directory itself
      {"C:\\VEXTREL\\DUPE.IDX", "C:\\VEXTREL", true},           // still to come
      {"C:\\VEXTREL\\NO\\SUCH\\DIR", "C:\\VEXTREL", true},
      {"C:\\PCB\\UPLOAD\\NEW.TXT", "C:\\PCB", true},
      {"C:\\ELSE\\UP\\NEW.TXT", "C:\\PCB", true},                // through a link
      {"C:\\ELSE\\UP\\NEW.TXT", "C:\\ELSE", false},              // the link leads out of it
      {"C:\\PCB\\UPLOAD\\NEW.TXT", "C:\\PCBLINK", false},        // a link is no directory
      {"C:\\PCB\\UPLOAD\\NEW.TXT", "C:\\VEXTREL", false},
      {"C:\\PCB", "C:\\PCB\\UPLOAD", false},                     // holds it, is not within
      {"C:\\PCB\\UPLOAD\\NEW.TXT", "C:\\MISSING", false},
      {"Q:\\ANYTHING", "C:\\", false},                           // unmapped drive
  };
  // The outer path has to exist, as nothing lies within C:\MISSING, whereas the inner one may name
  // entries that are not there yet, such as DUPE.IDX.
  for (const auto& c : cases) {
    EXPECT_EQ(path_within(c.inner, c.outer), c.within) << c.inner << " within " << c.outer;
  }
}

TEST_F(PathIdentity, DriveRootsByNameAndByTheDirectoryAnotherDriveMaps) {
  make_dir("C:\\CD");
  make_dir("C:\\CD\\SUB");
  DriveMap map = drive_map();
  map.map('D', host_path("C:\\CD"));
  use_drive_map(map);
  const struct {
    const char* path;
    bool root;
  } cases[] = {
      {"C:\\", true}, {"C:", true}, {"\\", true}, {"D:\\", true}, {"C:\\CD", true},
      {"c:\\cd\\", true}, {"C:\\CD\\SUB", false}, {"D:\\SUB", false},
      {"C:\\MISSING", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_drive_root(c.path), c.root) << c.path;
}

TEST_F(PathIdentity, EmptyMeansNoEntryAtAll) {
  make_dir("C:\\EMPTY");
  EXPECT_TRUE(directory_empty("C:\\EMPTY"));
  // write_file makes the missing directory DOTTED itself. A host name with a leading dot is an
  // entry like any other.
  write_file("C:\\DOTTED\\.hidden", "h");
  EXPECT_FALSE(directory_empty("C:\\DOTTED"));
  make_dir("C:\\ODD");
  // In a DOS path the backslash of A\B would part directory and file, so the file is made as TMP
  // and then renamed with a host call.
  write_file("C:\\TMP", "x");
  // A host name that no DOS path reaches still counts.
  ASSERT_EQ(rename(host_path("C:\\TMP").c_str(), (host_path("C:\\ODD") + "/A\\B").c_str()), 0);
  EXPECT_FALSE(directory_empty("C:\\ODD"));
  ASSERT_EQ(symlink(host_path("C:\\EMPTY").c_str(), host_path("C:\\LINK").c_str()), 0);
  // The link's target is empty, but the link itself is no directory.
  EXPECT_FALSE(directory_empty("C:\\LINK"));
  EXPECT_FALSE(directory_empty("C:\\TMP"));
  EXPECT_FALSE(directory_empty("C:\\MISSING"));
}

TEST_F(PathIdentity, IdentityIsTheEntryItself) {
  make_dir("C:\\A");
  ASSERT_EQ(symlink(host_path("C:\\A").c_str(), host_path("C:\\L").c_str()), 0);
  EntryId a, a_again, l;
  ASSERT_EQ(entry_id("C:\\A", a), DosError::ok);
  ASSERT_EQ(entry_id("c:\\a\\", a_again), DosError::ok);
  ASSERT_EQ(entry_id("C:\\L", l), DosError::ok);
  EXPECT_EQ(a, a_again);
  // entry_id gives the link's own identity and does not follow it to C:\A.
  EXPECT_NE(a, l);
  EXPECT_EQ(entry_id("C:\\NONE", l), DosError::file_not_found);
}

}  // namespace
}  // namespace vx::test
