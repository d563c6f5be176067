/*
 * Checks how DOS drive letters and paths turn into host paths and back. The first tests parse
 * drive lists into a DriveMap; the later ones install a map with use_drive_map and resolve names
 * on a temporary tree whose top is drive C:. The path functions take no map argument, so the
 * installed map, the current drive and the directory of each drive are shared state, and the order
 * of the calls that set them matters. The process's own working directory is part of that state
 * too.
 */
#include "platform/drive_map.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "platform/host_calls.h"
#include "tests/support/temp_drive.h"

namespace vx {
namespace {

using test::TempDrive;

TEST(DriveMapParse, WellFormedEntriesMapTheirDrives) {
  struct Case {
    const char* text;
    char drive;
    const char* root;   // nullptr: not mapped
  };
  // Letters fold to upper case, and a trailing slash is dropped from a root unless the root is the
  // slash itself. The first equals sign ends the letter part, so "C=/with blank/and=equals" keeps
  // its second one in the path.
  const Case cases[] = {
      {"C=/srv/bbs;D=/mnt/cd", 'C', "/srv/bbs"},
      {"C=/srv/bbs;D=/mnt/cd", 'D', "/mnt/cd"},
      {"C:=/srv/bbs", 'C', "/srv/bbs"},         // the DOS spelling
      {"c:=/lower;e=/e", 'C', "/lower"},
      {"c:=/lower;e=/e", 'E', "/e"},
      {"C=/trailing/", 'C', "/trailing"},
      {"C=/", 'C', "/"},
      {"C=/with blank/and=equals", 'C', "/with blank/and=equals"},
      {";;C=/a;;D=/b;", 'D', "/b"},               // empty entries are ignored
      {"D=/only", 'C', nullptr},
      {"", 'C', nullptr},
      {";", 'C', nullptr},
  };
  for (const Case& c : cases) {
    DriveMap map;
    std::string error;
    // ASSERT ends the whole test at the first list that fails to parse, since the map would then
    // say nothing about the remaining checks.
    ASSERT_TRUE(DriveMap::parse(c.text, map, error)) << c.text << ": " << error;
    EXPECT_EQ(error, "") << c.text;
    std::optional<std::string> root = map.root(c.drive);
    if (c.root == nullptr) {
      EXPECT_FALSE(root.has_value()) << c.text << " drive " << c.drive;
    } else {
      // value_or avoids reading an absent value, and makes a missing drive show up as "<unmapped>"
      // in the failure message.
      EXPECT_EQ(root.value_or("<unmapped>"), c.root) << c.text << " drive " << c.drive;
    }
  }
}

// An entry that is not understood, or a second entry for a letter, is an error that names the
// entry (and the accepted form), and the map then holds no drive at all: nothing is reached
// through a map that the sysop did not mean.
TEST(DriveMapParse, AnythingElseIsAnErrorNamingTheEntry) {
  // Blanks are not trimmed, so the lone blank that ends "D=/d;C=/srv; " counts as an entry and is
  // quoted, while the empty entry in "C/nothing;;E=" is passed over. That list also has two bad
  // entries, and the message must quote the first.
  const struct {
    const char* text;
    const char* named;   // what the message must quote
  } cases[] = {
      {"C=relative;D=/ok", "\"C=relative\""},
      {"C:/srv/bbs", "\"C:/srv/bbs\""},
      {"1=/digit", "\"1=/digit\""},
      {"CD=/two", "\"CD=/two\""},
      {"C::=/x", "\"C::=/x\""},
      {"C=", "\"C=\""},
      {"=/x", "\"=/x\""},
      {"C = /srv", "\"C = /srv\""},
      {" C=/srv", "\" C=/srv\""},
      {"C=/srv ", "\"C=/srv \""},
      {"C=/srv\t", "\"C=/srv\t\""},
      {"D=/d;C=/srv; ", "\" \""},
      {"C/nothing;;E=", "\"C/nothing\""},
      {"C=/first;c:=/second", "\"C=/first\" and \"c:=/second\""},
  };
  for (const auto& c : cases) {
    DriveMap map;
    // A drive mapped beforehand shows that a failed parse empties the map it is given: Z: must be
    // gone as well, not just the letters from the text.
    map.map('Z', "/stale");
    std::string error;
    EXPECT_FALSE(DriveMap::parse(c.text, map, error)) << c.text;
    EXPECT_NE(error.find(c.named), std::string::npos) << c.text << ": " << error;
    // rfind with position 0 can match at the start alone, which makes this a test for a prefix.
    EXPECT_EQ(error.rfind("VEXTREL_DRIVES: ", 0), 0u) << error;
    for (char d = 'A'; d <= 'Z'; ++d) EXPECT_FALSE(map.root(d).has_value()) << c.text << " " << d;
  }
  DriveMap map;
  std::string error;
  ASSERT_FALSE(DriveMap::parse("C:/srv/bbs", map, error));
  EXPECT_NE(error.find(DriveMap::kEntryForm), std::string::npos) << error;
  ASSERT_FALSE(DriveMap::parse("C=/a;C=/b", map, error));
  EXPECT_NE(error.find("drive C: is mapped twice"), std::string::npos) << error;
}

TEST(DriveMapParse, DefaultMapsCToTheHostRoot) {
  DriveMap map;
  EXPECT_FALSE(map.root('C').has_value());
  // from_environment reads VEXTREL_DRIVES; with it unset, C: is "/".
  const char* saved = getenv("VEXTREL_DRIVES");
  // The value is copied because the setenv and unsetenv calls below may invalidate the pointer
  // that getenv returned.
  std::string saved_value = saved ? saved : "";
  unsetenv("VEXTREL_DRIVES");
  EXPECT_EQ(DriveMap::from_environment().root('C').value_or(""), "/");
  // A list in the variable replaces the default and does not add to it, so naming D: alone leaves
  // C: unmapped.
  setenv("VEXTREL_DRIVES", "D=/data", 1);
  EXPECT_FALSE(DriveMap::from_environment().root('C').has_value());
  EXPECT_EQ(DriveMap::from_environment().root('d').value_or(""), "/data");
  // A variable that cannot be parsed maps nothing, not even the default C:.
  setenv("VEXTREL_DRIVES", "C:=/srv;D/x", 1);
  std::string error;
  EXPECT_FALSE(DriveMap::from_environment(&error).root('C').has_value());
  EXPECT_NE(error.find("\"D/x\""), std::string::npos) << error;
  setenv("VEXTREL_DRIVES", "", 1);
  EXPECT_EQ(DriveMap::from_environment().root('C').value_or(""), "/");
  // The environment belongs to the whole process, so later tests would see a changed variable. The
  // checks above use EXPECT, which carries on after a failure, so this restore is still reached.
  if (saved) {
    setenv("VEXTREL_DRIVES", saved_value.c_str(), 1);
  } else {
    unsetenv("VEXTREL_DRIVES");
  }
}

class DrivePaths : public TempDrive {};

TEST_F(DrivePaths, FullPathFoldsAndJoinsWithTheCurrentDirectory) {
  make_dir("C:\\PCB\\UPLOAD");
  // The relative cases below start from this directory: "UPLOAD\A.ZIP" and "C:UPLOAD", which has
  // no backslash after the colon, both land under C:\PCB.
  ASSERT_EQ(change_directory("C:\\PCB"), DosError::ok);
  struct Case {
    const char* in;
    DosError error;
    const char* full;
  };
  const Case cases[] = {
      {"c:\\pcb\\file.txt", DosError::ok, "C:\\pcb\\file.txt"},
      {"C:/PCB/UPLOAD/", DosError::ok, "C:\\PCB\\UPLOAD"},
      {"UPLOAD\\A.ZIP", DosError::ok, "C:\\PCB\\UPLOAD\\A.ZIP"},
      {"C:UPLOAD", DosError::ok, "C:\\PCB\\UPLOAD"},
      {"..\\X", DosError::ok, "C:\\X"},
      {".", DosError::ok, "C:\\PCB"},
      {"C:\\", DosError::ok, "C:\\"},
      {"C:\\A\\.\\B\\..\\C", DosError::ok, "C:\\A\\C"},
      {"C:\\A\\\\B", DosError::ok, "C:\\A\\B"},
      {"\\ROOTED", DosError::ok, "C:\\ROOTED"},
      {"C:\\..", DosError::path_not_found, ""},
      {"..\\..\\ETC", DosError::path_not_found, ""},
      {"C:\\A\\..\\..\\B", DosError::path_not_found, ""},
      {"Q:\\X", DosError::invalid_drive, ""},
      {"1:\\X", DosError::invalid_drive, ""},
      {"", DosError::path_not_found, ""},
  };
  for (const Case& c : cases) {
    std::string full = "untouched";
    EXPECT_EQ(dos_full_path(c.in, full), c.error) << c.in;
    // The output is compared on success alone; what it holds after an error is left open here.
    if (c.error == DosError::ok) {
      EXPECT_EQ(full, c.full) << c.in;
    }
  }
}

TEST_F(DrivePaths, NamesResolveWithoutRegardToCase) {
  write_file("C:\\Files\\ReadMe.txt", "x");
  std::string host;
  // The host path carries the spelling found on disk, for the directory as well as for the file,
  // and not the spelling that was asked for.
  ASSERT_EQ(to_host("C:\\FILES\\README.TXT", Resolve::existing, host), DosError::ok);
  EXPECT_EQ(host, root() + "/Files/ReadMe.txt");
  ASSERT_EQ(to_host("c:\\files", Resolve::existing, host), DosError::ok);
  EXPECT_EQ(host, root() + "/Files");
  ASSERT_EQ(to_host("C:\\", Resolve::existing, host), DosError::ok);
  EXPECT_EQ(host, root());
}

TEST_F(DrivePaths, ExactNameWinsElseSmallestInByteOrder) {
  // The three names differ in case alone, so this test needs a host file system that tells them
  // apart.
  write_file("C:\\D\\readme.txt", "lower");
  write_file("C:\\D\\README.TXT", "upper");
  write_file("C:\\D\\ReadMe.Txt", "mixed");
  struct Case {
    const char* dos;
    const char* host_name;
  };
  // Upper-case letters come before lower-case ones in byte order. For "README.txt" all three files
  // match without regard to case; "README.TXT" beats "readme.txt" at the first byte and
  // "ReadMe.Txt" at the second.
  const Case cases[] = {
      {"C:\\D\\readme.txt", "readme.txt"},
      {"C:\\D\\README.TXT", "README.TXT"},
      {"C:\\D\\ReadMe.Txt", "ReadMe.Txt"},
      {"C:\\D\\README.txt", "README.TXT"},   // no exact match: "README.TXT" < "ReadMe.Txt"
      {"C:\\D\\rEADME.TXT", "README.TXT"},
  };
  for (const Case& c : cases) {
    std::string host;
    ASSERT_EQ(to_host(c.dos, Resolve::existing, host), DosError::ok) << c.dos;
    EXPECT_EQ(host, root() + "/D/" + c.host_name) << c.dos;
  }
}

// Counts the host's name lookups: stat, lstat and directory listings.
class LookupCounter : public ForwardingHostCalls {
 public:
  using ForwardingHostCalls::ForwardingHostCalls;
  // The call still goes to the wrapped host, so resolution sees the real tree and nothing but the
  // count is added.
  int stat(const char* p, struct stat* st) override {
    ++lookups;
    return ForwardingHostCalls::stat(p, st);
  }
  int lstat(const char* p, struct stat* st) override {
    ++lookups;
    return ForwardingHostCalls::lstat(p, st);
  }
  // A listing counts once, when it is opened; reading its entries adds nothing.
  DIR* opendir(const char* p) override {
    ++lookups;
    return ForwardingHostCalls::opendir(p);
  }
  int lookups = 0;
};

// A walk of the tree resolves every file's path several times, so a path written in its exact
// case costs one lookup; the other forms keep the component-by-component resolution.
TEST_F(DrivePaths, AnExactPathTakesOneLookupAndGivesWhatTheWalkGives) {
  write_file("C:\\Files\\Sub\\ReadMe.txt", "x");
  ASSERT_EQ(symlink((root() + "/Files/Sub").c_str(), (root() + "/Link").c_str()), 0);
  // The target does not exist, yet the case below must resolve in one lookup: a link in last place
  // is taken as an entry of its own, whether or not it leads anywhere.
  ASSERT_EQ(symlink((root() + "/nowhere").c_str(), (root() + "/Files/Dangling").c_str()), 0);
  struct Case {
    const char* dos;
    Resolve mode;
    DosError error;
    const char* host;   // below the drive's root
    bool one_lookup;
  };
  const Case cases[] = {
      {"C:\\Files\\Sub\\ReadMe.txt", Resolve::existing, DosError::ok, "/Files/Sub/ReadMe.txt", true},
      {"C:\\Files\\Sub", Resolve::existing, DosError::ok, "/Files/Sub", true},
      {"C:\\Link\\ReadMe.txt", Resolve::existing, DosError::ok, "/Link/ReadMe.txt", true},
      {"C:\\Files\\Dangling", Resolve::existing, DosError::ok, "/Files/Dangling", true},
      {"C:\\FILES\\SUB\\README.TXT", Resolve::existing, DosError::ok, "/Files/Sub/ReadMe.txt", false},
      {"C:\\Files\\Sub\\readme.TXT", Resolve::existing, DosError::ok, "/Files/Sub/ReadMe.txt", false},
      {"C:\\Files\\Sub\\New.txt", Resolve::for_create, DosError::ok, "/Files/Sub/New.txt", false},
      {"C:\\Files\\Sub\\New.txt", Resolve::existing, DosError::file_not_found, "", false},
      {"C:\\Files\\Sub\\ReadMe.txt\\X", Resolve::existing, DosError::path_not_found, "", false},
  };
  for (const Case& c : cases) {
    // A new counter for each case starts the count at zero again.
    LookupCounter counter(posix_host());
    std::string host = "untouched";
    DosError error;
    {
      // The counter is in place for the resolution alone, so lookups made by the fixture or by the
      // checks do not enter the count.
      HostCallsScope scope(counter);
      error = to_host(c.dos, c.mode, host);
    }
    EXPECT_EQ(error, c.error) << c.dos;
    // A failed resolution must leave the caller's string as it was.
    EXPECT_EQ(host, c.error == DosError::ok ? root() + c.host : "untouched") << c.dos;
    if (c.one_lookup) {
      EXPECT_EQ(counter.lookups, 1) << c.dos;
    } else {
      // The cost of a walk depends on the path, so its count is not pinned; more than one is
      // enough to tell it from the direct lookup.
      EXPECT_GT(counter.lookups, 1) << c.dos;
    }
  }
}

TEST_F(DrivePaths, ForCreateKeepsTheNewNameAsWrittenAndReusesAVariant) {
  write_file("C:\\D\\old.txt", "x");
  std::string host;
  // The existing directory takes its case from the disk, d becoming D, while the new last name
  // stays as typed.
  ASSERT_EQ(to_host("C:\\d\\New.Txt", Resolve::for_create, host), DosError::ok);
  EXPECT_EQ(host, root() + "/D/New.Txt");
  // The name exists in another case, so that entry is reused; creating OLD.TXT beside old.txt
  // would leave two files that DOS cannot tell apart.
  ASSERT_EQ(to_host("C:\\D\\OLD.TXT", Resolve::for_create, host), DosError::ok);
  EXPECT_EQ(host, root() + "/D/old.txt");
}

TEST_F(DrivePaths, FailuresHaveTheirOwnResults) {
  write_file("C:\\D\\FILE.TXT", "x");
  DriveMap map = drive_map();
  // M: is mapped, but its directory is missing. That gives not_ready, unlike Z:, which has no
  // entry in the map and gives invalid_drive.
  map.map('M', root() + "/missing-directory");
  use_drive_map(map);
  // Installing a map can change the current drive, so it is set afterwards to give the failed
  // switch to M: below a known starting point.
  ASSERT_EQ(set_current_drive('C'), DosError::ok);
  struct Case {
    const char* dos;
    Resolve mode;
    DosError error;
  };
  // A missing last name is file_not_found, while a missing directory on the way, or a file used as
  // one, is path_not_found. Creating a file needs its parent directory too, so for_create fails in
  // the same way under NODIR.
  const Case cases[] = {
      {"C:\\D\\NOPE.TXT", Resolve::existing, DosError::file_not_found},
      {"C:\\NODIR\\FILE.TXT", Resolve::existing, DosError::path_not_found},
      {"C:\\NODIR\\FILE.TXT", Resolve::for_create, DosError::path_not_found},
      {"C:\\D\\FILE.TXT\\INSIDE", Resolve::existing, DosError::path_not_found},
      {"C:\\..\\etc\\passwd", Resolve::existing, DosError::path_not_found},
      {"Z:\\FILE.TXT", Resolve::existing, DosError::invalid_drive},
      {"M:\\FILE.TXT", Resolve::for_create, DosError::not_ready},
  };
  for (const Case& c : cases) {
    std::string host = "untouched";
    EXPECT_EQ(to_host(c.dos, c.mode, host), c.error) << c.dos;
    EXPECT_EQ(host, "untouched") << c.dos;
  }
  // A refused switch must leave the current drive alone.
  EXPECT_EQ(set_current_drive('M'), DosError::not_ready);
  EXPECT_EQ(current_drive(), 'C');
  EXPECT_EQ(change_directory("M:\\"), DosError::not_ready);
  std::string full;
  EXPECT_EQ(dos_full_path("M:\\X", full), DosError::ok) << "folding needs no disk";
}

TEST_F(DrivePaths, HostPathsTurnIntoDosPathsThroughTheLongestRoot) {
  make_dir("C:\\SUB\\DEEP");
  DriveMap map = drive_map();
  // D: lies inside the tree of C:, so paths below SUB could be written with either letter and the
  // longer root has to win.
  map.map('D', root() + "/SUB");
  use_drive_map(map);
  struct Case {
    std::string host;
    std::optional<std::string> dos;
  };
  // A root matches whole components: "/SUBWAY" starts with the letters of "/SUB" but stays on C:.
  // The path is folded before the match, so "//SUB/./DEEP/../y" becomes "/SUB/y" and then D:\y.
  const Case cases[] = {
      {root(), "C:\\"},
      {root() + "/a/b.txt", "C:\\a\\b.txt"},
      {root() + "/SUB", "D:\\"},
      {root() + "/SUB/DEEP/x", "D:\\DEEP\\x"},
      {root() + "//SUB/./DEEP/../y", "D:\\y"},
      {root() + "/SUBWAY", "C:\\SUBWAY"},
      {"/definitely/not/in/the/drive", std::nullopt},
      {"relative/path", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_dos(c.host), c.dos) << c.host;
  }
}

TEST_F(DrivePaths, CurrentDirectoryPerDriveAndTheHostFollows) {
  make_dir("C:\\PCB\\UPLOAD");
  make_dir("C:\\OTHER");
  DriveMap map = drive_map();
  map.map('D', root() + "/OTHER");
  use_drive_map(map);
  ASSERT_EQ(set_current_drive('C'), DosError::ok);

  std::string dir = "untouched";
  ASSERT_EQ(change_directory("C:\\pcb\\upload"), DosError::ok);
  // Drive 0 stands for the current drive. The result has neither the drive letter nor a leading
  // backslash.
  ASSERT_EQ(current_directory(0, dir), DosError::ok);
  EXPECT_EQ(dir, "pcb\\upload");
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // DOS reports the directory as it was typed, whereas the host's working directory has the case
  // found on disk.
  EXPECT_EQ(std::string(cwd), root() + "/PCB/UPLOAD");

  // Another drive's directory changes without moving the host or the current drive.
  make_dir("C:\\OTHER\\IN");
  ASSERT_EQ(change_directory("D:\\IN"), DosError::ok);
  EXPECT_EQ(current_drive(), 'C');
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(std::string(cwd), root() + "/PCB/UPLOAD");
  ASSERT_EQ(current_directory('d', dir), DosError::ok);
  EXPECT_EQ(dir, "IN");
  // Switching drives moves the host to the directory remembered for D:, which the earlier
  // change_directory had stored without moving anything.
  ASSERT_EQ(set_current_drive('D'), DosError::ok);
  EXPECT_EQ(current_drive(), 'D');
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(std::string(cwd), root() + "/OTHER/IN");
  std::string full;
  ASSERT_EQ(dos_full_path("X.TXT", full), DosError::ok);
  EXPECT_EQ(full, "D:\\IN\\X.TXT");

  // D: is current from here on. None of the failures that follow may change that, as the last
  // check confirms.
  EXPECT_EQ(change_directory("C:\\MISSING"), DosError::path_not_found);
  write_file("C:\\PLAIN.TXT", "x");
  EXPECT_EQ(change_directory("C:\\PLAIN.TXT"), DosError::path_not_found);
  EXPECT_EQ(change_directory("C:\\.."), DosError::path_not_found);
  EXPECT_EQ(set_current_drive('Q'), DosError::invalid_drive);
  EXPECT_EQ(current_directory('Q', dir), DosError::invalid_drive);
  EXPECT_EQ(current_drive(), 'D');
}

TEST_F(DrivePaths, MapAdoptsTheHostWorkingDirectory) {
  make_dir("C:\\WORK\\HERE");
  // This has to come before use_drive_map, which takes the current drive and directory from the
  // host's working directory.
  ASSERT_EQ(chdir(host_path("C:\\WORK\\HERE").c_str()), 0);
  DriveMap map;
  map.map('C', root());
  map.map('E', root() + "/WORK");
  use_drive_map(map);
  // Both roots contain the working directory. E: has the longer one and is chosen, which leaves
  // HERE as the directory on that drive.
  EXPECT_EQ(current_drive(), 'E');
  std::string dir;
  ASSERT_EQ(current_directory(0, dir), DosError::ok);
  EXPECT_EQ(dir, "HERE");
}

}  // namespace
}  // namespace vx
