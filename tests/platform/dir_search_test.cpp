/*
 * Checks DOS-style file searches against real host files: which names a pattern matches, which
 * entries an attribute mask lets through, and what each entry reports. The fixture builds a small
 * directory, and its search helper drives first and next to the end, collecting entries by name
 * for comparison with expected sets. A names-only search runs on a substitute host that counts
 * metadata lookups, so its cost is checked along with its result. Further tests cover path forms,
 * error codes and files deleted during a search.
 */
#include "platform/dir_search.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "platform/drive_map.h"
#include "platform/file_ops.h"
#include "platform/host_calls.h"
#include "tests/support/temp_drive.h"

namespace vx {
namespace {

TEST(WildcardMatch, DosRules) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*.*", "README.TXT", true},
      {"*.*", "README", true},
      {"*.*", ".profile", true},
      {"*", "a.b.c", true},
      {"*.ZIP", "upload.zip", true},
      {"*.ZIP", "upload.zipx", false},
      {"*.ZIP", "zip", false},
      {"*.TXT", "archive.tar.txt", true},
      {"README.*", "README", true},
      {"README.*", "readme.md", true},
      {"README.*", "READ.ME", false},
      {"*.", "NOEXT", true},
      {"*.", "HAS.EXT", false},
      {"FILE????.TXT", "FILE.TXT", true},
      {"FILE????.TXT", "FILE1234.TXT", true},
      {"FILE????.TXT", "FILE12345.TXT", false},
      {"A?B", "AB", false},
      {"A?B", "AXB", true},
      {"?.?", "A.B", true},
      {"?.?", "AB.C", false},
      {"NAME.TXT", "name.txt", true},
      {"NAME.TXT", "name.txt.bak", false},
      {"*TEST*", "mytestfile", true},
      {"*TEST*", "mytesfile", false},
      {"DUPE.IDX", "DUPE.IXX", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wildcard_match(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
  }
}

// SetUp puts seven entries directly into C:\D. The lstat count in the names-only test and the
// expected name sets depend on them, so a new entry here means changing those too.
class DirSearchTest : public test::TempDrive {
 protected:
  void SetUp() override {
    write_file("C:\\D\\PLAIN.TXT", "12345");
    write_file("C:\\D\\Other.Zip", "zz");
    write_file("C:\\D\\LOCKED.TXT", "");
    ASSERT_EQ(chmod(host_path("C:\\D\\LOCKED.TXT").c_str(), 0444), 0);
    write_file("C:\\D\\.hidden", "");
    make_dir("C:\\D\\SUB");
    make_dir("C:\\D\\.git");
    ASSERT_EQ(symlink(host_path("C:\\D\\SUB").c_str(), host_path("C:\\D\\LINKDIR").c_str()), 0);
  }

  // Every entry the search returns, by name.
  std::map<std::string, FindEntry> search(const std::string& pattern, std::uint8_t mask,
                                          Listing listing = Listing::full) {
    std::map<std::string, FindEntry> found;
    DirSearch search;
    FindEntry entry;
    DosError result = search.first(pattern, mask, entry, listing);
    // The guard stops a search that never ends: after 999 entries the loop leaves with result
    // still ok, and the check for no_more_files fails instead of the test hanging.
    int guard = 0;
    while (result == DosError::ok && ++guard < 1000) {
      EXPECT_TRUE(found.emplace(entry.name, entry).second) << "twice: " << entry.name;
      result = search.next(entry);
    }
    EXPECT_EQ(result, DosError::no_more_files) << pattern;
    EXPECT_EQ(search.next(entry), DosError::no_more_files) << "the end stays the end";
    return found;
  }

  static std::set<std::string> names(const std::map<std::string, FindEntry>& found) {
    std::set<std::string> out;
    for (const auto& [name, entry] : found) out.insert(name);
    return out;
  }
};

// The hidden and directory bits widen a search, while read_only and archive filter nothing:
// LOCKED.TXT turns up even with mask 0. A hidden directory such as .git needs both bits, but . and
// .. come with the directory bit alone.
TEST_F(DirSearchTest, AttributeMasksWorkAsUnderDos) {
  const std::uint8_t plain = attr::read_only | attr::archive;
  struct Case {
    std::uint8_t mask;
    std::set<std::string> names;
  };
  const Case cases[] = {
      {0, {"PLAIN.TXT", "Other.Zip", "LOCKED.TXT", "LINKDIR"}},
      {plain, {"PLAIN.TXT", "Other.Zip", "LOCKED.TXT", "LINKDIR"}},
      {plain | attr::hidden | attr::system,
       {"PLAIN.TXT", "Other.Zip", "LOCKED.TXT", "LINKDIR", ".hidden"}},
      {attr::directory, {".", "..", "PLAIN.TXT", "Other.Zip", "LOCKED.TXT", "LINKDIR", "SUB"}},
      {attr::directory | attr::hidden,
       {".", "..", "PLAIN.TXT", "Other.Zip", "LOCKED.TXT", "LINKDIR", "SUB", ".hidden", ".git"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(names(search("C:\\D\\*.*", c.mask)), c.names) << "mask " << int(c.mask);
  }
}

TEST_F(DirSearchTest, EntriesCarryAttributesSizeAndStamp) {
  struct tm when {};
  when.tm_year = 2024 - 1900;
  when.tm_mon = 2;   // March
  when.tm_mday = 15;
  when.tm_hour = 13;
  when.tm_min = 45;
  when.tm_sec = 31;
  // A negative value lets mktime decide whether daylight saving applies on that local date; a
  // wrong fixed value could shift the stamp by an hour.
  when.tm_isdst = -1;
  time_t stamp = mktime(&when);
  struct timespec times[2] = {{stamp, 0}, {stamp, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, host_path("C:\\D\\PLAIN.TXT").c_str(), times, 0), 0);

  auto found = search("C:\\D\\*.*", attr::directory | attr::hidden);
  const FindEntry& plain = found.at("PLAIN.TXT");
  EXPECT_EQ(plain.attributes, attr::archive);
  EXPECT_EQ(plain.size, 5u);
  // The year counts from 1980 and sits above four bits of month and five of day: 44 << 9 is 22528,
  // plus 96 for March and 15 for the day makes 22639.
  EXPECT_EQ(plain.date, ((2024 - 1980) << 9) | (3 << 5) | 15);
  // Seconds are stored in steps of two, so 31 becomes 15 and the odd second is lost: 26624 + 1440
  // + 15 makes 28079.
  EXPECT_EQ(plain.time, (13 << 11) | (45 << 5) | (31 / 2));
  EXPECT_EQ(found.at("LOCKED.TXT").attributes, attr::archive | attr::read_only);
  EXPECT_EQ(found.at(".hidden").attributes, attr::archive | attr::hidden);
  EXPECT_EQ(found.at("SUB").attributes, attr::directory);
  EXPECT_EQ(found.at(".git").attributes, attr::directory | attr::hidden);
  EXPECT_EQ(found.at(".").attributes, attr::directory);
  EXPECT_EQ(found.at("..").attributes, attr::directory);
  // A link to a directory is a plain file: no walk goes through it.
  EXPECT_EQ(found.at("LINKDIR").attributes, attr::archive);
}

// Counts the lstat calls on entries of one host directory; can also hide the entries' kinds
// in the listing, as a host whose file system does not report them does.
class ListingHost : public ForwardingHostCalls {
 public:
  ListingHost() : ForwardingHostCalls(posix_host()) {}
  int lstat(const char* path, struct stat* st) override {
    if (std::string_view(path).starts_with(directory + "/")) ++entry_lstats;
    return ForwardingHostCalls::lstat(path, st);
  }
  struct dirent* readdir(DIR* dir) override {
    struct dirent* found = ForwardingHostCalls::readdir(dir);
    if (found != nullptr && hide_kinds) found->d_type = DT_UNKNOWN;
    return found;
  }
  // Set this before the search: left empty, the prefix tested in lstat would be a bare slash and
  // count every absolute path.
  std::string directory;
  bool hide_kinds = false;
  int entry_lstats = 0;
};

// A names-only search finds what a full one finds, with the same directory, hidden and
// archive attributes, and nothing else: no read-only, no size, no stamp. It looks at no
// entry's metadata unless the listing leaves an entry's kind open.
TEST_F(DirSearchTest, ANamesOnlySearchFindsTheSameEntriesWithoutLookingAtThem) {
  const std::uint8_t masks[] = {0, attr::read_only | attr::archive,
                                attr::read_only | attr::hidden | attr::system | attr::archive,
                                attr::directory, attr::directory | attr::hidden};
  for (bool hide_kinds : {false, true}) {
    for (std::uint8_t mask : masks) {
      SCOPED_TRACE("mask " + std::to_string(mask) + (hide_kinds ? ", kinds hidden" : ""));
      // The reference search runs before the counting host is installed, so its own lookups stay
      // out of the count.
      const auto full = search("C:\\D\\*.*", mask);
      ListingHost counting;
      counting.directory = host_path("C:\\D");
      counting.hide_kinds = hide_kinds;
      std::map<std::string, FindEntry> listed;
      {
        HostCallsScope scope(counting);
        listed = search("C:\\D\\*.*", mask, Listing::names);
      }
      EXPECT_EQ(names(listed), names(full));
      for (const auto& [name, entry] : listed) {
        SCOPED_TRACE(name);
        // The read-only bit needs the file's mode, so it is masked out of the full result:
        // LOCKED.TXT is archive and read_only there, but archive alone here.
        EXPECT_EQ(entry.attributes, full.at(name).attributes & ~attr::read_only);
        EXPECT_EQ(entry.size, 0u);
        EXPECT_EQ(entry.time, 0u);
        EXPECT_EQ(entry.date, 0u);
      }
      // Seven entries in all: each is looked at once when the listing hides its kind.
      EXPECT_EQ(counting.entry_lstats, hide_kinds ? 7 : 0);
    }
  }
}

TEST_F(DirSearchTest, PatternsSelectNamesWithoutRegardToCase) {
  EXPECT_EQ(names(search("c:\\d\\*.zip", 0)), std::set<std::string>{"Other.Zip"});
  EXPECT_EQ(names(search("C:\\D\\plain.txt", 0)), std::set<std::string>{"PLAIN.TXT"});
  EXPECT_EQ(names(search("C:\\D\\*.TXT", 0)), (std::set<std::string>{"PLAIN.TXT", "LOCKED.TXT"}));
  EXPECT_EQ(names(search("C:/D/S*", attr::directory)), std::set<std::string>{"SUB"});
}

// Without a backslash after the drive letter a pattern still starts from the current directory, so
// C:*.ZIP means C:\D\*.ZIP here. SUB\.. leads back to C:\D before the names are matched.
TEST_F(DirSearchTest, RelativePatternsUseTheCurrentDirectory) {
  ASSERT_EQ(change_directory("C:\\D"), DosError::ok);
  EXPECT_EQ(names(search("*.ZIP", 0)), std::set<std::string>{"Other.Zip"});
  EXPECT_EQ(names(search("C:*.ZIP", 0)), std::set<std::string>{"Other.Zip"});
  EXPECT_EQ(names(search("SUB\\..\\*.ZIP", 0)), std::set<std::string>{"Other.Zip"});
}

TEST_F(DirSearchTest, TheRootHasNoDotEntries) {
  auto found = names(search("C:\\*.*", attr::directory));
  EXPECT_EQ(found, std::set<std::string>{"D"});
}

// The error tells what was absent: no match gives no_more_files, a missing directory
// path_not_found, an unmapped letter invalid_drive, and a drive mapped to a nonexistent host
// directory not_ready. After any of these, next must report no_more_files.
TEST_F(DirSearchTest, NothingToFindAndMissingDirectories) {
  make_dir("C:\\EMPTY");
  DriveMap map = drive_map();
  map.map('M', root() + "/missing");
  use_drive_map(map);
  ASSERT_EQ(set_current_drive('C'), DosError::ok);
  struct Case {
    const char* pattern;
    std::uint8_t mask;
    DosError error;
  };
  const Case cases[] = {
      {"C:\\EMPTY\\*.*", 0, DosError::no_more_files},
      {"C:\\D\\*.ARJ", 0, DosError::no_more_files},
      {"C:\\D\\*.*", attr::volume, DosError::no_more_files},
      {"C:\\D\\", 0, DosError::no_more_files},
      {"C:\\NOPE\\*.*", 0, DosError::path_not_found},
      {"C:\\D\\PLAIN.TXT\\*.*", 0, DosError::path_not_found},
      {"C:\\..\\*.*", 0, DosError::path_not_found},
      {"Q:\\*.*", 0, DosError::invalid_drive},
      {"M:\\*.*", 0, DosError::not_ready},
  };
  for (const Case& c : cases) {
    DirSearch search;
    FindEntry entry;
    EXPECT_EQ(search.first(c.pattern, c.mask, entry), c.error) << c.pattern;
    EXPECT_EQ(search.next(entry), DosError::no_more_files) << c.pattern;
  }
}

// Deletion lags one entry behind: if the search returns F7 and then F3, F7 is deleted while F3 is
// current. So 49 of the 50 files vanish during the search, yet all 50 names must be seen once.
TEST_F(DirSearchTest, DeletingTheEntriesWhileSearchingFindsEachOnce) {
  for (int i = 0; i < 50; ++i) write_file("C:\\MANY\\F" + std::to_string(i) + ".TMP", "x");
  DirSearch search;
  FindEntry entry;
  std::set<std::string> seen;
  std::string previous;
  DosError result = search.first("C:\\MANY\\*.*", attr::read_only | attr::hidden, entry);
  while (result == DosError::ok) {
    EXPECT_TRUE(seen.insert(entry.name).second);
    // Each file goes after the search has moved on past it.
    if (!previous.empty()) {
      EXPECT_EQ(delete_file("C:\\MANY\\" + previous), DosError::ok);
    }
    previous = entry.name;
    result = search.next(entry);
  }
  EXPECT_EQ(result, DosError::no_more_files);
  EXPECT_EQ(seen.size(), 50u);
}

}  // namespace
}  // namespace vx
