// clear_work_dir: a leftover work directory goes completely; links are removed, never followed.
#include "checker/scan/work_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/directory_mark.h"
#include "platform/drive_map.h"
#include "platform/host_calls.h"
#include "tests/support/no_xattr_host.h"
#include "tests/support/temp_drive.h"

namespace vx::test {
namespace {

// The leftovers here are the checker's own: marked as make_work_dir marks them.
class WorkDir : public TempDrive {
 protected:
  void mark(const char* directory) { ASSERT_EQ(mark_directory(directory), DosError::ok); }
};

TEST_F(WorkDir, ALeftoverTreeWithReadOnlyFilesIsRemoved) {
  write_file("C:\\~DUP1\\A.TXT", "a");
  write_file("C:\\~DUP1\\SUB\\B.TXT", "b");
  write_file("C:\\~DUP1\\SUB\\DEEP\\C.TXT", "c");
  write_file("C:\\~DUP1\\.hidden", "h");
  write_file("C:\\~DUP1\\.unpacked\\D.TXT", "an archive may hold dot directories");
  ASSERT_EQ(chmod(host_path("C:\\~DUP1\\A.TXT").c_str(), 0444), 0);
  ASSERT_EQ(chmod(host_path("C:\\~DUP1\\SUB\\DEEP\\C.TXT").c_str(), 0444), 0);
  mark("C:\\~DUP1");
  EXPECT_EQ(clear_work_dir("C:\\~DUP1"), 0);
  EXPECT_FALSE(exists("C:\\~DUP1"));
}

TEST_F(WorkDir, TrailingBackslashIsTheSameDirectory) {
  write_file("C:\\~DUP2\\A.TXT", "a");
  mark("C:\\~DUP2");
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
  mark("C:\\~DUP1");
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
  mark("C:\\~DUP1");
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
  mark("C:\\~DUP1");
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
  mark("C:\\~DUP1");
  EXPECT_EQ(clear_work_dir("C:\\~DUP1"), 0);
  EXPECT_FALSE(exists("C:\\~DUP1"));
  EXPECT_EQ(read_file("C:\\OUTSIDE\\KEEP.TXT"), "outside");
}

// Only what the checker made is ever deleted. Each case sets up a work directory that must
// be refused, with a file in it (or beside it) that must survive.
TEST_F(WorkDir, RefusedDirectoriesKeepEverything) {
  struct Case {
    const char* name;
    const char* directory;
    WorkDirRefusal refusal;
    const char* survivor;
  };
  const Case cases[] = {
      {"a sysop's directory", "C:\\PCB", WorkDirRefusal::not_ours, "C:\\PCB\\UPLOAD\\NEW.TXT"},
      {"a leftover of a build that did not mark", "C:\\~DUP1", WorkDirRefusal::not_ours,
       "C:\\~DUP1\\LEFT\\OVER.TXT"},
      {"marked, but holding the program directory", "C:\\MARKED", WorkDirRefusal::holds_kept,
       "C:\\MARKED\\VEXTREL\\MORVAINE.INI"},
      {"marked, and the current directory itself", "C:\\NODE1", WorkDirRefusal::holds_kept,
       "C:\\NODE1\\VEXTREL.RES"},
      {"marked, holding the upload behind a link", "C:\\W", WorkDirRefusal::holds_kept,
       "C:\\W\\UP\\NEW.TXT"},
      {"unmarked, with a marked directory inside", "C:\\OUTER", WorkDirRefusal::not_ours,
       "C:\\OUTER\\~DUP1\\X.TXT"},
      {"a drive's root", "C:\\", WorkDirRefusal::drive_root, "C:\\PCB\\UPLOAD\\NEW.TXT"},
      {"the root of another drive", "C:\\DDRIVE", WorkDirRefusal::drive_root,
       "C:\\DDRIVE\\CD.TXT"},
      {"a link to a marked directory", "C:\\TOMARKED", WorkDirRefusal::not_a_directory,
       "C:\\W\\UP\\NEW.TXT"},
      {"a file", "C:\\PCB\\UPLOAD\\NEW.TXT", WorkDirRefusal::not_a_directory,
       "C:\\PCB\\UPLOAD\\NEW.TXT"},
  };
  write_file("C:\\PCB\\UPLOAD\\NEW.TXT", "an upload");
  write_file("C:\\~DUP1\\LEFT\\OVER.TXT", "from the last build");
  write_file("C:\\MARKED\\VEXTREL\\MORVAINE.INI", "the installation");
  mark("C:\\MARKED");
  write_file("C:\\NODE1\\VEXTREL.RES", "results");
  mark("C:\\NODE1");
  ASSERT_EQ(change_directory("C:\\NODE1"), DosError::ok);
  write_file("C:\\W\\UP\\NEW.TXT", "the upload");
  mark("C:\\W");
  make_dir("C:\\ELSE");
  ASSERT_EQ(symlink(host_path("C:\\W\\UP").c_str(), host_path("C:\\ELSE\\UP").c_str()), 0);
  ASSERT_EQ(symlink(host_path("C:\\W").c_str(), host_path("C:\\TOMARKED").c_str()), 0);
  write_file("C:\\OUTER\\~DUP1\\X.TXT", "inside a marked directory");
  mark("C:\\OUTER\\~DUP1");
  write_file("C:\\DDRIVE\\CD.TXT", "on drive D:");
  DriveMap map = drive_map();
  map.map('D', host_path("C:\\DDRIVE"));
  use_drive_map(map);
  ASSERT_EQ(change_directory("C:\\NODE1"), DosError::ok);

  const KeptPath kept[] = {{"C:\\MARKED\\VEXTREL\\MORVAINE.INI", "the program directory"},
                           {"C:\\NODE1", "the current directory"},
                           {"C:\\ELSE\\UP\\NEW.TXT", "the job's path"}};
  for (const Case& c : cases) {
    const KeptPath* which = nullptr;
    EXPECT_EQ(work_dir_refusal(c.directory, kept, &which), c.refusal) << c.name;
    if (c.refusal == WorkDirRefusal::holds_kept && which != nullptr) {
      EXPECT_TRUE(which->what == "the program directory" || which->what == "the current directory" ||
                  which->what == "the job's path") << c.name;
    }
    EXPECT_EQ(clear_work_dir(c.directory, kept), 1) << c.name;
    EXPECT_TRUE(exists(c.survivor)) << c.name;
  }
  EXPECT_EQ(read_file("C:\\PCB\\UPLOAD\\NEW.TXT"), "an upload");
}

TEST_F(WorkDir, AnEmptyDirectoryIsClearedMarkedOrNot) {
  make_dir("C:\\~DUP1");
  EXPECT_EQ(work_dir_refusal("C:\\~DUP1"), WorkDirRefusal::none);
  EXPECT_EQ(clear_work_dir("C:\\~DUP1"), 0);
  EXPECT_FALSE(exists("C:\\~DUP1"));
}

TEST_F(WorkDir, MadeWorkDirectoriesAreMarkedAndNeverReused) {
  ASSERT_EQ(make_work_dir("C:\\~DUP1"), DosError::ok);
  EXPECT_TRUE(directory_marked("C:\\~DUP1"));
  write_file("C:\\~DUP1\\SUB\\X.TXT", "unpacked");
  EXPECT_EQ(make_work_dir("C:\\~DUP1"), DosError::access_denied);
  EXPECT_EQ(read_file("C:\\~DUP1\\SUB\\X.TXT"), "unpacked");
  EXPECT_EQ(clear_work_dir("C:\\~DUP1"), 0);
  EXPECT_FALSE(exists("C:\\~DUP1"));
  EXPECT_NE(make_work_dir("C:\\NOSUCH\\DEEPER"), DosError::ok);
}

// Without extended attributes a work directory cannot be marked: the process that made it
// still clears it after its archive, but an unmarked leftover (what a killed run leaves on
// such a file system) is refused at the next start unless it is empty.
TEST_F(WorkDir, WithoutExtendedAttributesOnlyTheMakingProcessClears) {
  NoExtendedAttributes no_xattrs;
  HostCallsScope scope(no_xattrs);
  ASSERT_EQ(make_work_dir("C:\\~DUP1"), DosError::ok);
  EXPECT_FALSE(directory_marked("C:\\~DUP1"));
  write_file("C:\\~DUP1\\A.ZIP", "unpacked");
  EXPECT_EQ(clear_work_dir("C:\\~DUP1"), 0);
  EXPECT_FALSE(exists("C:\\~DUP1"));
  // A directory of the same name made by anyone else later is not the one this process made.
  write_file("C:\\~DUP1\\B.TXT", "not the checker's");
  EXPECT_EQ(clear_work_dir("C:\\~DUP1"), 1);
  EXPECT_EQ(read_file("C:\\~DUP1\\B.TXT"), "not the checker's");
}

}  // namespace
}  // namespace vx::test
