// clear_work_dir: a leftover work directory goes completely; links are removed, never followed.
#include "checker/scan/work_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/temp_drive.h"

namespace vx::test {
namespace {

class WorkDir : public TempDrive {};

TEST_F(WorkDir, ALeftoverTreeWithReadOnlyFilesIsRemoved) {
  write_file("C:\\~DUP1\\A.TXT", "a");
  write_file("C:\\~DUP1\\SUB\\B.TXT", "b");
  write_file("C:\\~DUP1\\SUB\\DEEP\\C.TXT", "c");
  write_file("C:\\~DUP1\\.hidden", "h");
  write_file("C:\\~DUP1\\.unpacked\\D.TXT", "an archive may hold dot directories");
  ASSERT_EQ(chmod(host_path("C:\\~DUP1\\A.TXT").c_str(), 0444), 0);
  ASSERT_EQ(chmod(host_path("C:\\~DUP1\\SUB\\DEEP\\C.TXT").c_str(), 0444), 0);
  EXPECT_EQ(clear_work_dir("C:\\~DUP1"), 0);
  EXPECT_FALSE(exists("C:\\~DUP1"));
}

TEST_F(WorkDir, TrailingBackslashIsTheSameDirectory) {
  write_file("C:\\~DUP2\\A.TXT", "a");
  EXPECT_EQ(clear_work_dir("C:\\~DUP2\\"), 0);
  EXPECT_FALSE(exists("C:\\~DUP2"));
}

TEST_F(WorkDir, RefusedNames) {
  write_file("C:\\KEEP.TXT", "must survive");
  for (const char* name : {"", ".", "..", ".\\X", "\nC:\\X", "C:\\", "C:", "\\"}) {
    EXPECT_EQ(clear_work_dir(name), 1) << "[" << name << "]";
  }
  EXPECT_TRUE(exists("C:\\KEEP.TXT"));
}

TEST_F(WorkDir, MissingDirectoryOrAFileFailsWithoutHarm) {
  EXPECT_NE(clear_work_dir("C:\\NOSUCH"), 0);
  write_file("C:\\AFILE", "not a directory");
  EXPECT_NE(clear_work_dir("C:\\AFILE"), 0);
  EXPECT_EQ(read_file("C:\\AFILE"), "not a directory");
}

TEST_F(WorkDir, LinksAreRemovedNeverFollowed) {
  write_file("C:\\OUTSIDE\\PRECIOUS.TXT", "outside the work directory");
  write_file("C:\\OUTSIDE\\LOCKED.TXT", "read-only outside");
  ASSERT_EQ(chmod(host_path("C:\\OUTSIDE\\LOCKED.TXT").c_str(), 0444), 0);
  make_dir("C:\\~DUP1");
  ASSERT_EQ(symlink(host_path("C:\\OUTSIDE").c_str(), host_path("C:\\~DUP1\\DIRLINK").c_str()), 0);
  ASSERT_EQ(symlink(host_path("C:\\OUTSIDE\\LOCKED.TXT").c_str(),
                    host_path("C:\\~DUP1\\FILELINK").c_str()), 0);
  ASSERT_EQ(symlink("/nonexistent/target", host_path("C:\\~DUP1\\DANGLING").c_str()), 0);
  EXPECT_EQ(clear_work_dir("C:\\~DUP1"), 0);
  EXPECT_FALSE(exists("C:\\~DUP1"));
  EXPECT_EQ(read_file("C:\\OUTSIDE\\PRECIOUS.TXT"), "outside the work directory");
  struct stat st {};
  ASSERT_EQ(stat(host_path("C:\\OUTSIDE\\LOCKED.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);   // no attribute changed through the link
}

// A hard link shares the file itself: clearing its read-only attribute to delete it would
// make the outside file writable. Only the name in the work directory may go.
TEST_F(WorkDir, HardLinksLoseTheirNameOnlyAndTheSharedFileKeepsItsAttributes) {
  const struct {
    const char* outside;
    unsigned mode;
  } cases[] = {{"C:\\OUTSIDE\\RO.TXT", 0444}, {"C:\\OUTSIDE\\RW.TXT", 0644}};
  make_dir("C:\\~DUP1\\SUB");
  int n = 0;
  for (const auto& c : cases) {
    write_file(c.outside, std::string("shared ") + c.outside);
    ASSERT_EQ(chmod(host_path(c.outside).c_str(), c.mode), 0);
    const std::string inside = "C:\\~DUP1\\" + std::string(n % 2 ? "SUB\\" : "") + "L" +
                               std::to_string(n + 1) + ".TXT";
    ++n;
    ASSERT_EQ(link(host_path(c.outside).c_str(), host_path(inside).c_str()), 0);
  }
  EXPECT_EQ(clear_work_dir("C:\\~DUP1"), 0);
  EXPECT_FALSE(exists("C:\\~DUP1"));
  for (const auto& c : cases) {
    struct stat st {};
    ASSERT_EQ(stat(host_path(c.outside).c_str(), &st), 0) << c.outside;
    EXPECT_EQ(st.st_mode & 0777, c.mode) << c.outside;
    EXPECT_EQ(st.st_nlink, 1u) << c.outside;
    EXPECT_EQ(read_file(c.outside), std::string("shared ") + c.outside);
  }
}

TEST_F(WorkDir, SpecialFilesAreRemovedWithoutBeingOpened) {
  make_dir("C:\\~DUP1");
  ASSERT_EQ(mkfifo(host_path("C:\\~DUP1\\PIPE.ZIP").c_str(), 0444), 0);
  EXPECT_EQ(clear_work_dir("C:\\~DUP1"), 0);   // a FIFO opened would never return
  EXPECT_FALSE(exists("C:\\~DUP1"));
}

TEST_F(WorkDir, AWorkDirectoryThatIsALinkIsNeverClearedThroughIt) {
  write_file("C:\\ELSEWHERE\\KEEP.TXT", "reached only through the link");
  ASSERT_EQ(symlink(host_path("C:\\ELSEWHERE").c_str(), host_path("C:\\~DUP1").c_str()), 0);
  EXPECT_NE(clear_work_dir("C:\\~DUP1"), 0);
  EXPECT_NE(clear_work_dir("C:\\~DUP1\\"), 0);
  EXPECT_EQ(read_file("C:\\ELSEWHERE\\KEEP.TXT"), "reached only through the link");
  EXPECT_TRUE(exists("C:\\~DUP1"));
}

// A host name that no DOS path can reach (a backslash in it reads as a directory to DOS) is
// left by the DOS passes; it must still go, or the directory could never be cleared again.
// Links among such leftovers are removed as links.
TEST_F(WorkDir, NamesNoDosPathReachesGoByTheirHostNames) {
  write_file("C:\\OUTSIDE\\KEEP.TXT", "outside");
  make_dir("C:\\~DUP1\\SUB");
  const std::string work = host_path("C:\\~DUP1");
  for (const std::string& name : {work + "/A\\B.TXT", work + "/SUB/C\\D", work + "/E\\F"}) {
    if (name.back() == 'F') {
      ASSERT_EQ(mkdir(name.c_str(), 0755), 0);
      write_file("C:\\~DUP1\\READONLY.TXT", "ro");
      ASSERT_EQ(rename(host_path("C:\\~DUP1\\READONLY.TXT").c_str(), (name + "/G").c_str()), 0);
      ASSERT_EQ(chmod((name + "/G").c_str(), 0444), 0);
      ASSERT_EQ(symlink(host_path("C:\\OUTSIDE").c_str(), (name + "/L\\K").c_str()), 0);
    } else {
      write_file("C:\\~DUP1\\TMP", "unreachable");
      ASSERT_EQ(rename(host_path("C:\\~DUP1\\TMP").c_str(), name.c_str()), 0);
    }
  }
  EXPECT_EQ(clear_work_dir("C:\\~DUP1"), 0);
  EXPECT_FALSE(exists("C:\\~DUP1"));
  EXPECT_EQ(read_file("C:\\OUTSIDE\\KEEP.TXT"), "outside");
}

}  // namespace
}  // namespace vx::test
