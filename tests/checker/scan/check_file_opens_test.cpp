// The file check opens each plain file once, through the host-call seam: size and CRC come
// from the same open, and a file that shrinks between the two is still no signature.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "checker/scan/check_file.h"
#include "checker/scan/name_match.h"
#include "platform/host_calls.h"
#include "tests/checker/scan/check_fixture.h"

namespace vx::test {
namespace {

// Counts the opens of one host path and remembers the descriptors they gave.
class CountingOpens : public ForwardingHostCalls {
 public:
  CountingOpens() : ForwardingHostCalls(posix_host()) {}
  int open(const char* path, int flags, mode_t mode) override {
    const int fd = ForwardingHostCalls::open(path, flags, mode);
    if (path == watched) {
      ++opens;
      if (fd >= 0) fds.push_back(fd);
    }
    return fd;
  }
  bool is_watched(int fd) const {
    for (int f : fds) {
      if (f == fd) return true;
    }
    return false;
  }
  std::string watched;
  int opens = 0;
  std::vector<int> fds;
};

// Cuts the watched file to `keep` bytes just before its first read.
class ShrinkingRead : public CountingOpens {
 public:
  ssize_t pread(int fd, void* buffer, size_t n, off_t offset) override {
    if (!cut && is_watched(fd)) {
      cut = true;
      EXPECT_EQ(::truncate(watched.c_str(), keep), 0);
    }
    return CountingOpens::pread(fd, buffer, n, offset);
  }
  off_t keep = 0;
  bool cut = false;
};

class CheckFileOpens : public CheckFixture {};

TEST_F(CheckFileOpens, EachPlainFileIsOpenedOnce) {
  struct Case {
    const char* path;
    std::size_t bytes;
    bool listed;   // the walk passes the listed name, so no search precedes the check
  };
  const Case cases[] = {
      {"C:\\UP\\ONE.TXT", 1, false},
      {"C:\\UP\\BLOCK.DAT", 16384, true},
      {"C:\\UP\\PROG.EXE", 100001, false},
      {"C:\\UP\\EMPTY.TXT", 0, true},
  };
  CountingOpens counting;
  HostCallsScope scope(counting);
  ScanContext ctx = context();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    write_file(c.path, std::string(c.bytes, 'o'));
    counting.watched = host_path(c.path);
    counting.opens = 0;
    const std::string listed = c.listed ? std::string(last_component(c.path)) : "";
    EXPECT_EQ(check_file(ctx, c.path, kFileColumn, MODE_ANY, listed), c.bytes == 0 ? 1 : 0);
    EXPECT_EQ(counting.opens, 1);
  }
  // The three readable files were checked and stored, the empty one could not be.
  EXPECT_EQ(counters, (ScanCounters{3, 1, 0, 0}));
  EXPECT_EQ(stored(reference_crc32(std::string(16384, 'o'))), std::vector<std::int32_t>{16384});
  EXPECT_EQ(log_text(), "\r\nCannot open: C:\\UP\\EMPTY.TXT");
}

TEST_F(CheckFileOpens, AMissingFileIsNeverOpened) {
  CountingOpens counting;
  HostCallsScope scope(counting);
  counting.watched = host_path("C:\\UP\\GONE.TXT");
  ScanContext ctx = context();
  EXPECT_EQ(check_file(ctx, "C:\\UP\\GONE.TXT", kFileColumn, MODE_ANY), 1);
  EXPECT_EQ(counting.opens, 0);
  EXPECT_EQ(counters, ScanCounters{});
  EXPECT_EQ(log_text(), "\r\nCannot open: C:\\UP\\GONE.TXT");
}

TEST_F(CheckFileOpens, AFileThatShrinksAfterItsSizeWasTakenCannotBeOpened) {
  const std::string bytes(40000, 'k');
  write_file("C:\\UP\\SHRINK.DAT", bytes);
  ShrinkingRead shrinking;
  shrinking.watched = host_path("C:\\UP\\SHRINK.DAT");
  shrinking.keep = 20000;
  HostCallsScope scope(shrinking);
  ScanContext ctx = context();
  EXPECT_EQ(check_file(ctx, "C:\\UP\\SHRINK.DAT", kFileColumn, MODE_ANY), 1);
  EXPECT_TRUE(shrinking.cut) << "the file was read";
  EXPECT_EQ(shrinking.opens, 1);
  EXPECT_EQ(counters, ScanCounters{});
  EXPECT_EQ(stored(reference_crc32(bytes)), std::vector<std::int32_t>{});
  EXPECT_EQ(stored(reference_crc32(bytes.substr(0, 20000))), std::vector<std::int32_t>{});
  EXPECT_EQ(log_text(), "\r\nCannot open: C:\\UP\\SHRINK.DAT");
}

}  // namespace
}  // namespace vx::test
