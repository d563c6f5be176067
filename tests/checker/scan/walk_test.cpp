// scan_directory: order of the walk, recursion rules, the Dir: line, long paths, results.
#include "checker/scan/directory_walk.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "checker/profile.h"
#include "platform/host_calls.h"
#include "tests/checker/scan/check_fixture.h"

namespace vx::test {
namespace {

class Walk : public CheckFixture {
 protected:
  // The paths of the "Cannot open" lines in log order: every empty file logs one, so the log
  // shows the order in which the walk reached the files.
  std::vector<std::string> visited() {
    std::vector<std::string> paths;
    const std::string text = log_text();
    const std::string marker = "\r\nCannot open: ";
    for (std::size_t at = text.find(marker); at != std::string::npos;) {
      const std::size_t from = at + marker.size();
      const std::size_t next = text.find("\r\n", from);
      paths.push_back(text.substr(from, next == std::string::npos ? std::string::npos : next - from));
      at = next == std::string::npos ? next : text.find(marker, next);
    }
    return paths;
  }
  static std::size_t index_of(const std::vector<std::string>& v, const std::string& s) {
    return static_cast<std::size_t>(std::find(v.begin(), v.end(), s) - v.begin());
  }
};

TEST_F(Walk, FilesBeforeSubdirectoriesDepthFirstDotDirectoriesSkipped) {
  for (const char* f : {"C:\\T\\A1", "C:\\T\\A2", "C:\\T\\S1\\B1", "C:\\T\\S1\\S11\\C1",
                        "C:\\T\\S1\\B2", "C:\\T\\S2\\D1", "C:\\T\\.HID\\H1", "C:\\T\\.DOT"}) {
    write_file(f, "");
  }
  config.Recurse = true;
  ScanContext ctx = context();
  EXPECT_EQ(scan_directory(ctx, "C:\\T", "", MODE_PATH), 0);
  const std::vector<std::string> v = visited();
  ASSERT_EQ(v.size(), 7u) << testing::PrintToString(v);   // all but the one under .HID
  const std::size_t top = std::max({index_of(v, "C:\\T\\A1"), index_of(v, "C:\\T\\A2"), index_of(v, "C:\\T\\.DOT")});
  EXPECT_LT(top, 3u);   // the three top files come first, the hidden file among them
  // S1's whole tree is contiguous, and within it its own files come before S11's.
  const std::size_t b1 = index_of(v, "C:\\T\\S1\\B1"), b2 = index_of(v, "C:\\T\\S1\\B2");
  const std::size_t c1 = index_of(v, "C:\\T\\S1\\S11\\C1"), d1 = index_of(v, "C:\\T\\S2\\D1");
  EXPECT_LT(std::max(b1, b2), c1);
  EXPECT_TRUE((d1 == 3 && std::min(b1, b2) == 4) || (d1 == 6 && std::min(b1, b2) == 3))
      << testing::PrintToString(v);
}

TEST_F(Walk, RecursionFollowsRecurseExceptInDirectoryMode) {
  write_file("C:\\T\\TOP", "");
  write_file("C:\\T\\SUB\\LOW", "");
  const struct {
    bool recurse;
    ScanMode mode;
    std::size_t files;
  } cases[] = {{false, MODE_PATH, 1}, {true, MODE_PATH, 2}, {false, MODE_DIRECTORY, 2},
               {false, MODE_ANY, 1}};
  for (const auto& c : cases) {
    config.Recurse = c.recurse;
    const std::size_t before = visited().size();
    ScanContext ctx = context();
    EXPECT_EQ(scan_directory(ctx, "C:\\T\\", "", c.mode), 0);
    EXPECT_EQ(visited().size() - before, c.files) << c.recurse << " " << c.mode;
  }
}

TEST_F(Walk, TheDirLineOncePerDirectoryWithFiles) {
  write_file("C:\\ONLYSUBS\\INNER\\F.TXT", "inner file");
  config.Recurse = true;
  ScanContext ctx = context();
  EXPECT_EQ(scan_directory(ctx, "C:\\ONLYSUBS", "", MODE_PATH), 0);
  EXPECT_EQ(con.screen().row_text(7, 5, 28), "Dir: C:\\ONLYSUBS\\INNER\\ ");
  EXPECT_EQ(counters.processed, 1);
  // A directory with subdirectories only leaves the Dir: line as it was.
  make_dir("C:\\EMPTYSUBS\\X");
  EXPECT_EQ(scan_directory(ctx, "C:\\EMPTYSUBS", "", MODE_PATH), 0);
  EXPECT_EQ(con.screen().row_text(7, 5, 28), "Dir: C:\\ONLYSUBS\\INNER\\ ");
}

TEST_F(Walk, TheRootOfADriveAndAMissingDirectory) {
  write_file("C:\\ROOTFILE.TXT", "at the root");
  ScanContext ctx = context();
  EXPECT_EQ(scan_directory(ctx, "C:\\", "", MODE_PATH), 0);   // Recurse off: the root's files
  EXPECT_EQ(con.screen().row_text(7, 5, 13), "Dir: C:\\ ");
  EXPECT_EQ(counters.processed, 1);
  EXPECT_EQ(scan_directory(ctx, "C:\\NOSUCH", "", MODE_PATH), 0);
}

TEST_F(Walk, ALabelStandsBeforeTheNames) {
  write_file("C:\\W\\INNER.ZIP", make_zip({{"A.TXT", "labelled member"}}));
  ScanContext ctx = context();
  EXPECT_EQ(scan_directory(ctx, "C:\\W", "C:\\UP\\OUTER.ARJ", MODE_ARCHIVE_ONLY), 0);
  EXPECT_EQ(con.screen().row_text(8, 11, 46), "C:\\UP\\OUTER.ARJ -> INNER.ZIP -> " + std::string(4, ' '));
  EXPECT_EQ(counters.processed, 1);
}

std::int16_t fail_on_bad(ScanContext&, std::string_view path, const ArchiverDef&) {
  return path.find("BAD") != std::string_view::npos ? -4 : 0;
}

TEST_F(Walk, ANegativeResultEndsOnlyItsOwnLevel) {
  write_file("C:\\T\\SUB\\BAD.ARJ", "x");
  write_file("C:\\T\\SUB2\\FINE.TXT", "walked after the failing sibling");
  write_file("C:\\T\\TOP.TXT", "top");
  config.Recurse = true;
  ScanContext ctx = context();
  ctx.dearchive = fail_on_bad;
  EXPECT_EQ(scan_directory(ctx, "C:\\T", "", MODE_PATH), 0);
  EXPECT_EQ(counters.processed, 2);   // TOP.TXT and FINE.TXT
  // The same failure among the top directory's own files is returned at once.
  write_file("C:\\U\\BAD.ARJ", "x");
  EXPECT_EQ(scan_directory(ctx, "C:\\U", "", MODE_PATH), -4);
}

TEST_F(Walk, PathsOverTheLimitArePassedOverAndLoggedNeverCut) {
  // A directory whose own path fits, holding a file whose path does not.
  std::string dir = "C:\\";
  while (dir.size() + 1 + 12 <= static_cast<std::size_t>(kProfile.path_max)) dir += "D\\";
  dir.pop_back();
  const std::string ok_file = dir + "\\" + std::string(kProfile.path_max - dir.size() - 1, 'K');
  const std::string long_file = dir + "\\" + std::string(kProfile.path_max - dir.size(), 'L');
  write_file(ok_file, "fits exactly");
  write_file(long_file, "one character too long");
  ScanContext ctx = context();
  EXPECT_EQ(scan_directory(ctx, dir, "", MODE_PATH), 0);
  EXPECT_EQ(counters.processed, 1);
  EXPECT_EQ(log_text(), "\r\nPath too long: " + long_file);
}

// Counts the listings the host is asked for of directories whose path holds `part`.
class CountingOpendir : public ForwardingHostCalls {
 public:
  CountingOpendir(HostCalls& inner, std::string part) : ForwardingHostCalls(inner), part_(std::move(part)) {}
  DIR* opendir(const char* path) override {
    if (std::string_view(path).find(part_) != std::string_view::npos) ++count;
    return ForwardingHostCalls::opendir(path);
  }
  int count = 0;

 private:
  std::string part_;
};

TEST_F(Walk, ADirectoryIsListedOncePerPassNotOncePerFile) {
  // A walk lists its directory once for the files and once for the subdirectories,
  // however many files it holds.
  config.Recurse = true;
  int listings[2] = {0, 0};
  const int files[2] = {10, 80};
  for (int k = 0; k < 2; ++k) {
    const std::string name = "MANY" + std::to_string(k);
    const std::string dir = "C:\\" + name;
    for (int i = 0; i < files[k]; ++i) {
      write_file(dir + "\\F" + std::to_string(i) + ".TXT", "file " + std::to_string(k) + "." + std::to_string(i));
    }
    ScanContext ctx = context();
    CountingOpendir counting(host(), name);
    {
      HostCallsScope scope(counting);
      EXPECT_EQ(scan_directory(ctx, dir, "", MODE_PATH), 0);
    }
    listings[k] = counting.count;
  }
  EXPECT_EQ(counters.processed, 90);
  EXPECT_EQ(listings[0], 2);
  EXPECT_EQ(listings[1], 2);
}

// Counts the calls that look at or lock the files of one directory.
class CountingFileCalls : public ForwardingHostCalls {
 public:
  CountingFileCalls(HostCalls& inner, std::string directory)
      : ForwardingHostCalls(inner), prefix_(std::move(directory) + "/") {}
  int lstat(const char* path, struct stat* st) override {
    if (std::string_view(path).starts_with(prefix_)) ++looks;
    return ForwardingHostCalls::lstat(path, st);
  }
  int stat(const char* path, struct stat* st) override {
    if (std::string_view(path).starts_with(prefix_)) ++looks;
    return ForwardingHostCalls::stat(path, st);
  }
  int open(const char* path, int flags, mode_t mode) override {
    const int fd = ForwardingHostCalls::open(path, flags, mode);
    if (std::string_view(path).starts_with(prefix_)) {
      ++opens;
      watched_fd_ = fd;
    }
    return fd;
  }
  int close(int fd) override {
    if (fd == watched_fd_) watched_fd_ = -1;
    return ForwardingHostCalls::close(fd);
  }
  int fcntl_lock(int fd, int command, struct flock* lock) override {
    if (fd == watched_fd_) ++locks;
    return ForwardingHostCalls::fcntl_lock(fd, command, lock);
  }
  int looks = 0, opens = 0, locks = 0;

 private:
  std::string prefix_;
  int watched_fd_ = -1;   // the file being checked; one is open at a time
};

TEST_F(Walk, EachFileCostsOneLookOneOpenAndFourLockCalls) {
  // The walk's listings look at no entry; the file's open resolves its name with one lookup
  // (which also tells it that the entry is a plain file) and takes its sharing locks in
  // four calls. Subdirectories come from the listing as well.
  config.Recurse = true;
  for (int i = 0; i < 12; ++i) {
    write_file("C:\\AREA\\F" + std::to_string(i) + ".DAT", std::string(100 + i, 'a' + i));
  }
  make_dir("C:\\AREA\\EMPTYSUB");
  ScanContext ctx = context();
  CountingFileCalls counting(host(), host_path("C:\\AREA"));
  {
    HostCallsScope scope(counting);
    EXPECT_EQ(scan_directory(ctx, "C:\\AREA", "", MODE_PATH), 0);
  }
  EXPECT_EQ(counters.processed, 12);
  EXPECT_EQ(counting.opens, 12);
  // The subdirectory's own walk resolves and checks its path once per pass.
  EXPECT_EQ(counting.looks, 12 + 4);
  EXPECT_EQ(counting.locks, 12 * 4);
}

}  // namespace
}  // namespace vx::test
