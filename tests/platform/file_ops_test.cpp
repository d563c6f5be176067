/*
 * Checks the DOS file operations against real host files on a temporary C: drive: attributes,
 * existence tests, delete, rename, replace and directories. The tests build a tree through the
 * fixture, call an operation with DOS paths, then compare both the result code and what is left on
 * disk, since a refused operation must change nothing. Where the number or order of host calls
 * matters, or a disk error is needed, a ForwardingHostCalls subclass is installed through
 * HostCallsScope around the call under test.
 */
#include "platform/file_ops.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/drive_map.h"
#include "platform/host_calls.h"
#include "tests/support/temp_drive.h"

namespace vx {
namespace {

class FileOps : public test::TempDrive {
 protected:
  // ASSERT returns from this helper alone, so a failed chmod is reported but the calling test goes
  // on. ASSERT also requires the function to return void.
  void make_read_only(std::string_view dos) {
    ASSERT_EQ(chmod(host_path(dos).c_str(), 0444), 0);
  }
  // lstat gives the mode of a link itself and does not follow it. EXPECT is used because ASSERT
  // cannot stand in a function that returns a value.
  mode_t host_mode(std::string_view dos) {
    struct stat st {};
    EXPECT_EQ(lstat(host_path(dos).c_str(), &st), 0) << dos;
    return st.st_mode;
  }
};

TEST_F(FileOps, AttributesFollowFromTheHostEntry) {
  write_file("C:\\PLAIN.TXT", "x");
  write_file("C:\\LOCKED.TXT", "x");
  make_read_only("C:\\LOCKED.TXT");
  write_file("C:\\.hidden", "x");
  make_dir("C:\\SUB");
  make_dir("C:\\.HIDDENDIR");
  ASSERT_EQ(symlink("SUB", host_path("C:\\LINK").c_str()), 0);
  struct Case {
    const char* dos;
    std::uint8_t attributes;
  };
  // The hidden bit follows from a leading dot in the host name, and read-only from missing write
  // permission. LINK points to a directory but gets archive and no directory bit.
  const Case cases[] = {
      {"C:\\plain.txt", attr::archive},
      {"C:\\LOCKED.TXT", attr::archive | attr::read_only},
      {"C:\\.HIDDEN", attr::archive | attr::hidden},
      {"C:\\SUB", attr::directory},
      {"C:\\.hiddendir", attr::directory | attr::hidden},
      {"C:\\LINK", attr::archive},   // the link itself, never its target
      {"C:\\", attr::directory},
  };
  for (const Case& c : cases) {
    // Starting with all bits set shows that the whole byte is written; a bit that was merely left
    // alone would fail the comparison.
    std::uint8_t attributes = 0xFF;
    ASSERT_EQ(get_attributes(c.dos, attributes), DosError::ok) << c.dos;
    EXPECT_EQ(attributes, c.attributes) << c.dos;
  }
  std::uint8_t attributes = 0;
  EXPECT_EQ(get_attributes("C:\\NOPE", attributes), DosError::file_not_found);
  EXPECT_EQ(get_attributes("C:\\NODIR\\X", attributes), DosError::path_not_found);
}

TEST_F(FileOps, SetAttributesChangesOnlyTheReadOnlyBit) {
  write_file("C:\\F.TXT", "x");
  // An explicit mode makes the result independent of the umask. Read-only clears the owner's write
  // bit and no other, so 0664 becomes 0464, and clearing the attribute restores 0664.
  ASSERT_EQ(chmod(host_path("C:\\F.TXT").c_str(), 0664), 0);
  ASSERT_EQ(set_attributes("C:\\f.txt", attr::read_only | attr::archive), DosError::ok);
  EXPECT_EQ(host_mode("C:\\F.TXT") & 0777, 0464u);
  std::uint8_t attributes = 0;
  ASSERT_EQ(get_attributes("C:\\F.TXT", attributes), DosError::ok);
  EXPECT_EQ(attributes, attr::read_only | attr::archive);
  ASSERT_EQ(set_attributes("C:\\F.TXT", 0), DosError::ok);
  EXPECT_EQ(host_mode("C:\\F.TXT") & 0777, 0664u);

  write_file("C:\\TARGET.TXT", "x");
  ASSERT_EQ(symlink("TARGET.TXT", host_path("C:\\LINK").c_str()), 0);
  EXPECT_EQ(set_attributes("C:\\LINK", attr::read_only), DosError::access_denied);
  // A host chmod follows links, so the target is checked too: refusing the link must not have
  // locked the file behind it.
  EXPECT_NE(host_mode("C:\\TARGET.TXT") & S_IWUSR, 0u);
  EXPECT_EQ(set_attributes("C:\\MISSING", 0), DosError::file_not_found);
}

TEST_F(FileOps, ADirectoryCarriesTheReadOnlyBitToo) {
  make_dir("C:\\LOCKED");
  ASSERT_EQ(chmod(host_path("C:\\LOCKED").c_str(), 0555), 0);
  std::uint8_t attributes = 0;
  ASSERT_EQ(get_attributes("C:\\LOCKED", attributes), DosError::ok);
  EXPECT_EQ(attributes, attr::directory | attr::read_only);
  // Clearing the attribute adds the owner's write bit alone: 0555 becomes 0755, and setting it
  // again returns to 0555.
  ASSERT_EQ(set_attributes("C:\\LOCKED", 0), DosError::ok);
  EXPECT_EQ(host_mode("C:\\LOCKED") & 0777, 0755u);
  ASSERT_EQ(set_attributes("C:\\LOCKED", attr::read_only | attr::directory), DosError::ok);
  EXPECT_EQ(host_mode("C:\\LOCKED") & 0777, 0555u);
}

TEST_F(FileOps, ExistenceTests) {
  write_file("C:\\DIR\\FILE.TXT", "x");
  // A link whose target is missing still counts as a file, because the entry itself is what is
  // tested.
  ASSERT_EQ(symlink("/nonexistent-target", host_path("C:\\DANGLING").c_str()), 0);
  struct Case {
    const char* dos;
    bool file, directory, any;
  };
  // These tests return a plain bool, so an unmapped drive or a path above the root reads as not
  // there, with no error reported.
  const Case cases[] = {
      {"C:\\dir\\file.txt", true, false, true},
      {"C:\\DIR", false, true, true},
      {"C:\\", false, true, true},
      {"C:\\DANGLING", true, false, true},
      {"C:\\DIR\\NOPE", false, false, false},
      {"C:\\NOPE\\FILE.TXT", false, false, false},
      {"Z:\\FILE.TXT", false, false, false},
      {"C:\\..\\FILE.TXT", false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(file_exists(c.dos), c.file) << c.dos;
    EXPECT_EQ(directory_exists(c.dos), c.directory) << c.dos;
    EXPECT_EQ(path_exists(c.dos), c.any) << c.dos;
  }
}

// Counts the host's looks at names: stat and lstat.
class NameLooks : public ForwardingHostCalls {
 public:
  using ForwardingHostCalls::ForwardingHostCalls;
  // Unlike a full lookup count, this leaves out directory listings: what matters here is how often
  // an entry's state is fetched.
  int stat(const char* p, struct stat* st) override {
    ++looks;
    return ForwardingHostCalls::stat(p, st);
  }
  int lstat(const char* p, struct stat* st) override {
    ++looks;
    return ForwardingHostCalls::lstat(p, st);
  }
  int looks = 0;
};

// The checker tests every file's existence several times; the resolution has just looked at
// the entry, so an existing path in its exact case costs one look, and no second one.
TEST_F(FileOps, AnExistenceTestLooksAtAnExactPathOnce) {
  write_file("C:\\DIR\\FILE.TXT", "x");
  struct Case {
    const char* dos;
    bool exists;
    int looks;   // 0: more than one
  };
  const Case cases[] = {
      {"C:\\DIR\\FILE.TXT", true, 1},
      {"C:\\DIR", false, 1},   // a directory: not a file
      {"C:\\dir\\file.txt", true, 0},
      {"C:\\", false, 0},
  };
  for (const Case& c : cases) {
    NameLooks counter(posix_host());
    bool exists;
    {
      // The scope ends before the checks, so only the existence test itself is counted.
      HostCallsScope scope(counter);
      exists = file_exists(c.dos);
    }
    EXPECT_EQ(exists, c.exists) << c.dos;
    if (c.looks > 0) {
      EXPECT_EQ(counter.looks, c.looks) << c.dos;
    } else {
      // A path in another case, or the bare root, takes more looks; the number itself is not fixed
      // here.
      EXPECT_GT(counter.looks, 1) << c.dos;
    }
  }
}

TEST_F(FileOps, DeleteFollowsDosRules) {
  write_file("C:\\GONE.TXT", "x");
  write_file("C:\\LOCKED.TXT", "x");
  make_read_only("C:\\LOCKED.TXT");
  make_dir("C:\\SUB");
  EXPECT_EQ(delete_file("C:\\gone.txt"), DosError::ok);
  EXPECT_FALSE(exists("C:\\GONE.TXT"));
  EXPECT_EQ(delete_file("C:\\GONE.TXT"), DosError::file_not_found);
  // The host would let the file go, since removing a name depends on the directory's permissions
  // and not on the file's. The refusal therefore has to come from an explicit test of the
  // read-only bit.
  EXPECT_EQ(delete_file("C:\\LOCKED.TXT"), DosError::access_denied);
  EXPECT_TRUE(exists("C:\\LOCKED.TXT"));
  EXPECT_EQ(delete_file("C:\\SUB"), DosError::access_denied);
  EXPECT_TRUE(exists("C:\\SUB"));
  EXPECT_EQ(delete_file("C:\\NODIR\\X"), DosError::path_not_found);
}

TEST_F(FileOps, DeletingALinkRemovesTheLinkOnly) {
  write_file("C:\\KEEP\\TARGET.TXT", "target");
  ASSERT_EQ(symlink(host_path("C:\\KEEP\\TARGET.TXT").c_str(), host_path("C:\\LINK").c_str()),
            0);
  // A link to a directory is deleted like a file, although deleting a real directory such as SUB
  // above is refused.
  ASSERT_EQ(symlink(host_path("C:\\KEEP").c_str(), host_path("C:\\DIRLINK").c_str()), 0);
  EXPECT_EQ(delete_file("C:\\LINK"), DosError::ok);
  EXPECT_EQ(delete_file("C:\\DIRLINK"), DosError::ok);
  EXPECT_FALSE(exists("C:\\LINK"));
  EXPECT_FALSE(exists("C:\\DIRLINK"));
  EXPECT_EQ(read_file("C:\\KEEP\\TARGET.TXT"), "target");
}

TEST_F(FileOps, RenameNeverReplacesAnExistingName) {
  write_file("C:\\A.TXT", "a");
  write_file("C:\\B.TXT", "b");
  make_dir("C:\\SUB");
  // b.txt matches B.TXT without regard to case. A plain host rename would silently replace the
  // target, so both contents are checked afterwards.
  EXPECT_EQ(rename_file("C:\\A.TXT", "C:\\b.txt"), DosError::access_denied);
  EXPECT_EQ(read_file("C:\\A.TXT"), "a");
  EXPECT_EQ(read_file("C:\\B.TXT"), "b");
  // Naming an existing directory as the target does not mean moving into it; the full new name has
  // to be given, as in the next call.
  EXPECT_EQ(rename_file("C:\\A.TXT", "C:\\SUB"), DosError::access_denied);

  EXPECT_EQ(rename_file("C:\\a.txt", "C:\\SUB\\Moved.Txt"), DosError::ok);
  EXPECT_FALSE(exists("C:\\A.TXT"));
  EXPECT_EQ(read_file("C:\\SUB\\Moved.Txt"), "a");

  // Directories can be renamed too, and their contents go with them.
  EXPECT_EQ(rename_file("C:\\SUB", "C:\\SUB2"), DosError::ok);
  EXPECT_EQ(read_file("C:\\SUB2\\Moved.Txt"), "a");
  EXPECT_EQ(rename_file("C:\\NOPE", "C:\\X"), DosError::file_not_found);
  EXPECT_EQ(rename_file("C:\\B.TXT", "C:\\NODIR\\X"), DosError::path_not_found);
}

TEST_F(FileOps, RenameToACaseVariantChangesTheCase) {
  write_file("C:\\readme.txt", "r");
  // Without regard to case the new name already exists, but it is the source itself. The rule
  // against replacing must let this one match through, or a file could not change its case.
  EXPECT_EQ(rename_file("C:\\readme.txt", "C:\\README.TXT"), DosError::ok);
  EXPECT_TRUE(exists("C:\\README.TXT"));
  // This holds because the fixture's exists compares the exact case, unlike the operations under
  // test.
  EXPECT_FALSE(exists("C:\\readme.txt"));
  EXPECT_EQ(read_file("C:\\README.TXT"), "r");
}

TEST_F(FileOps, RenameAcrossDrivesIsNotTheSameDevice) {
  write_file("C:\\A.TXT", "a");
  make_dir("C:\\OTHER");
  DriveMap map = drive_map();
  // D: is a directory inside the tree of C:, so the host could carry out the move. The refusal
  // rests on the drive letters, not on the host's file systems.
  map.map('D', root() + "/OTHER");
  use_drive_map(map);
  EXPECT_EQ(rename_file("C:\\A.TXT", "D:\\A.TXT"), DosError::not_same_device);
  EXPECT_EQ(replace_file("C:\\A.TXT", "D:\\A.TXT"), DosError::not_same_device);
  EXPECT_TRUE(exists("C:\\A.TXT"));
}

TEST_F(FileOps, ReplacePutsTheNewFileInPlace) {
  write_file("C:\\OLD.DAT", "old content");
  write_file("C:\\NEW.TMP", "new");
  EXPECT_EQ(replace_file("C:\\new.tmp", "C:\\old.dat"), DosError::ok);
  EXPECT_EQ(read_file("C:\\OLD.DAT"), "new");   // the old name and its case stay
  EXPECT_FALSE(exists("C:\\NEW.TMP"));

  write_file("C:\\NEW2.TMP", "fresh");
  // A missing target is no error: the new file simply takes that name, in the case in which it was
  // typed.
  EXPECT_EQ(replace_file("C:\\NEW2.TMP", "C:\\Missing.Dat"), DosError::ok);
  EXPECT_EQ(read_file("C:\\Missing.Dat"), "fresh");
}

TEST_F(FileOps, ReplaceRefusesAReadOnlyTargetOrADirectory) {
  write_file("C:\\LOCKED.DAT", "locked");
  make_read_only("C:\\LOCKED.DAT");
  write_file("C:\\NEW.TMP", "new");
  make_dir("C:\\SUB");
  // A host rename would replace a read-only file without complaint, so the target's attribute has
  // to be tested beforehand.
  EXPECT_EQ(replace_file("C:\\NEW.TMP", "C:\\LOCKED.DAT"), DosError::access_denied);
  EXPECT_EQ(replace_file("C:\\NEW.TMP", "C:\\SUB"), DosError::access_denied);
  // Both the missing source and the locked target could fail this call; the missing source is the
  // one reported.
  EXPECT_EQ(replace_file("C:\\NOPE.TMP", "C:\\LOCKED.DAT"), DosError::file_not_found);
  EXPECT_EQ(read_file("C:\\LOCKED.DAT"), "locked");
  EXPECT_EQ(read_file("C:\\NEW.TMP"), "new");
}

// Counts fsyncs and renames in the order they happen, to show the new file is synced first.
class RecordingHost : public ForwardingHostCalls {
 public:
  using ForwardingHostCalls::ForwardingHostCalls;
  int fsync(int fd) override {
    // The letter is added before the call is passed on, so an attempt is recorded even if the host
    // then fails it.
    log += 'S';
    return ForwardingHostCalls::fsync(fd);
  }
  int rename(const char* from, const char* to) override {
    log += 'R';
    return ForwardingHostCalls::rename(from, to);
  }
  std::string log;
};

TEST_F(FileOps, ReplaceSyncsTheNewFileBeforeTheRename) {
  write_file("C:\\OLD.DAT", "old");
  write_file("C:\\NEW.TMP", "new");
  RecordingHost recorder(posix_host());
  {
    HostCallsScope scope(recorder);
    ASSERT_EQ(replace_file("C:\\NEW.TMP", "C:\\OLD.DAT"), DosError::ok);
  }
  // More entries may follow, so the log needs at least two and the first two alone are compared.
  ASSERT_GE(recorder.log.size(), 2u);
  // The sync has to come first: if the name moved before the data reached the disk, a crash could
  // leave the old name on incomplete content, with the old content gone.
  EXPECT_EQ(recorder.log.substr(0, 2), "SR");
}

// Fails every fsync or every rename with EIO, as a failing disk does.
class FailingDisk : public ForwardingHostCalls {
 public:
  // The two flags choose the failing step; a call whose flag is off goes to the real host.
  FailingDisk(HostCalls& inner, bool fsync_fails, bool rename_fails)
      : ForwardingHostCalls(inner), fsync_fails_(fsync_fails), rename_fails_(rename_fails) {}
  int fsync(int fd) override {
    if (fsync_fails_) {
      // Host calls report failure as -1 with the reason in errno, so both have to be set for the
      // failure to look real.
      errno = EIO;
      return -1;
    }
    return ForwardingHostCalls::fsync(fd);
  }
  int rename(const char* from, const char* to) override {
    if (rename_fails_) {
      errno = EIO;
      return -1;
    }
    return ForwardingHostCalls::rename(from, to);
  }

 private:
  bool fsync_fails_, rename_fails_;
};

TEST_F(FileOps, AFailedReplaceLeavesBothFilesAsTheyWere) {
  struct Case {
    bool fsync_fails, rename_fails;
  };
  // One case fails before the rename is tried and the other at the rename itself, so both points
  // of failure are covered.
  const Case cases[] = {{true, false}, {false, true}};
  for (const Case& c : cases) {
    // The files are written anew in each round, so the second case does not depend on what the
    // first left behind.
    write_file("C:\\OLD.DAT", "old");
    write_file("C:\\NEW.TMP", "new");
    FailingDisk disk(posix_host(), c.fsync_fails, c.rename_fails);
    DosError result;
    {
      HostCallsScope scope(disk);
      result = replace_file("C:\\NEW.TMP", "C:\\OLD.DAT");
    }
    // The exact code is left open; what counts is that the failure is reported and neither file
    // has changed.
    EXPECT_NE(result, DosError::ok) << c.fsync_fails << c.rename_fails;
    EXPECT_EQ(read_file("C:\\OLD.DAT"), "old");
    EXPECT_EQ(read_file("C:\\NEW.TMP"), "new");
  }
}

TEST_F(FileOps, MakeAndRemoveDirectories) {
  EXPECT_EQ(make_directory("C:\\NEW"), DosError::ok);
  EXPECT_TRUE(directory_exists("C:\\NEW"));
  // "new" matches the existing NEW, so no second directory that differs in case alone is made.
  EXPECT_EQ(make_directory("C:\\new"), DosError::access_denied);
  write_file("C:\\FILE", "x");
  EXPECT_EQ(make_directory("C:\\FILE"), DosError::access_denied);
  EXPECT_EQ(make_directory("C:\\NODIR\\SUB"), DosError::path_not_found);
  EXPECT_EQ(make_directory("C:\\"), DosError::access_denied);

  write_file("C:\\FULL\\INSIDE.TXT", "x");
  EXPECT_EQ(remove_directory("C:\\FULL"), DosError::access_denied);
  EXPECT_TRUE(exists("C:\\FULL\\INSIDE.TXT"));
  EXPECT_EQ(remove_directory("C:\\FILE"), DosError::access_denied);
  // A missing directory gives path_not_found, whereas delete_file gives file_not_found for a
  // missing file.
  EXPECT_EQ(remove_directory("C:\\NOPE"), DosError::path_not_found);
  EXPECT_EQ(remove_directory("C:\\new"), DosError::ok);
  EXPECT_FALSE(exists("C:\\NEW"));
}

TEST_F(FileOps, TheCurrentDirectoryCannotBeRemoved) {
  make_dir("C:\\HERE");
  ASSERT_EQ(change_directory("C:\\HERE"), DosError::ok);
  // The comparison ignores case, so another spelling of the current directory is refused as well.
  EXPECT_EQ(remove_directory("C:\\here"), DosError::current_directory);
  // The root gets the same refusal although the current directory is HERE, below it.
  EXPECT_EQ(remove_directory("C:\\"), DosError::current_directory);
  EXPECT_TRUE(exists("C:\\HERE"));
  // Leaving the directory first is what makes the removal possible; the directory itself was empty
  // all along.
  ASSERT_EQ(change_directory("C:\\"), DosError::ok);
  EXPECT_EQ(remove_directory("C:\\HERE"), DosError::ok);
}

TEST_F(FileOps, AnotherDrivesRootCannotBeRemoved) {
  make_dir("C:\\DRIVE_D");
  DriveMap map = drive_map();
  // DRIVE_D is empty and is not the current directory. Being the root of D: is the one thing that
  // protects it, and the refusal uses the same code as for a current directory.
  map.map('D', root() + "/DRIVE_D");
  use_drive_map(map);
  EXPECT_EQ(remove_directory("C:\\DRIVE_D"), DosError::current_directory);
  EXPECT_TRUE(exists("C:\\DRIVE_D"));
}

TEST_F(FileOps, ADirectoryCannotMoveIntoItself) {
  make_dir("C:\\TOP\\INNER");
  // The target lies below the source, so the move would cut the directory off from the tree.
  EXPECT_EQ(rename_file("C:\\TOP", "C:\\TOP\\INNER\\TOP"), DosError::access_denied);
  EXPECT_TRUE(exists("C:\\TOP\\INNER"));
}

TEST_F(FileOps, ALinkToADirectoryIsRemovedNeitherAsDirectoryNorThroughIt) {
  write_file("C:\\REAL\\KEEP.TXT", "keep");
  ASSERT_EQ(symlink(host_path("C:\\REAL").c_str(), host_path("C:\\LINK").c_str()), 0);
  // A link to a directory is no directory here, which agrees with its attributes and with
  // directory_exists. It can be removed with delete_file instead.
  EXPECT_EQ(remove_directory("C:\\LINK"), DosError::access_denied);
  EXPECT_FALSE(directory_exists("C:\\LINK"));
  EXPECT_EQ(read_file("C:\\REAL\\KEEP.TXT"), "keep");
}

}  // namespace
}  // namespace vx
