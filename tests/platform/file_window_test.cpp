// The stream's buffer window, seen from the host: a seek that lands inside the window, and the
// small reads and writes after it, reach the host not at all; going to another place keeps the
// window, and a flush writes its changed bytes back once. The duplicate store relies on this
// (it seeks before every record).
#include "platform/file_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/file_stream.h"
#include "platform/host_calls.h"
#include "tests/support/temp_drive.h"

namespace vx {
namespace {

// Counts the transfers and seeks that reach the host.
class CountingHost : public ForwardingHostCalls {
 public:
  using ForwardingHostCalls::ForwardingHostCalls;
  ssize_t pread(int fd, void* b, size_t n, off_t o) override {
    ++reads;
    return ForwardingHostCalls::pread(fd, b, n, o);
  }
  ssize_t pwrite(int fd, const void* b, size_t n, off_t o) override {
    ++writes;
    return ForwardingHostCalls::pwrite(fd, b, n, o);
  }
  off_t lseek(int fd, off_t o, int w) override {
    ++seeks;
    return ForwardingHostCalls::lseek(fd, o, w);
  }
  int calls() const { return reads + writes + seeks; }
  void reset() { reads = writes = seeks = 0; }

  int reads = 0;
  int writes = 0;
  int seeks = 0;
};

class FileWindowTest : public test::TempDrive {};

constexpr std::int64_t kWindow = static_cast<std::int64_t>(FileWindow::kBufferSize);

std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 13 + 5);
  return bytes;
}

struct Access {
  const char* name;
  bool write;          // a write of one byte, else a read of four
};

TEST_F(FileWindowTest, SeeksInsideTheWindowCostNoHostCall) {
  const Access accesses[] = {{"reads", false}, {"writes", true}};
  for (const Access& access : accesses) {
    std::string model = pattern(static_cast<std::size_t>(3 * kWindow));
    write_file("C:\\STORE.BIN", model);
    CountingHost counting(posix_host());
    HostCallsScope scope(counting);
    FileStream f;
    ASSERT_EQ(f.open("C:\\STORE.BIN", OpenMode::update, Share::deny_read_write), DosError::ok);
    char first = 0;
    ASSERT_EQ(f.read(&first, 1), 1u) << access.name;   // brings the first window in
    ASSERT_GE(counting.reads, 1) << access.name;

    counting.reset();
    // Offsets spread over the first block of the file, in a scattered order, as a store's
    // record accesses are.
    for (int step = 0; step < 500; ++step) {
      const std::int64_t at = (step * 977) % (FileWindow::kAlignment - 4);
      ASSERT_TRUE(f.seek(at)) << access.name;
      if (access.write) {
        const char byte = static_cast<char>(step);
        ASSERT_EQ(f.write(&byte, 1), 1u) << access.name;
        model[static_cast<std::size_t>(at)] = byte;
      } else {
        char got[4];
        ASSERT_EQ(f.read(got, 4), 4u) << access.name;
        ASSERT_EQ(std::string(got, 4), model.substr(static_cast<std::size_t>(at), 4))
            << access.name << " at " << at;
      }
    }
    EXPECT_EQ(counting.calls(), 0) << access.name << ": the window was given up on a seek";

    // Out of the window: a new window comes in and the first one is kept, changes and all;
    // a flush writes the changed bytes back once, for the writes.
    ASSERT_TRUE(f.seek(2 * kWindow + 10)) << access.name;
    char far = 0;
    ASSERT_EQ(f.read(&far, 1), 1u) << access.name;
    EXPECT_EQ(far, model[static_cast<std::size_t>(2 * kWindow + 10)]) << access.name;
    EXPECT_EQ(counting.writes, 0) << access.name;
    EXPECT_GE(counting.reads, 1) << access.name;
    counting.reset();
    ASSERT_TRUE(f.seek(100)) << access.name;
    char back[4];
    ASSERT_EQ(f.read(back, 4), 4u) << access.name;
    EXPECT_EQ(std::string(back, 4), model.substr(100, 4)) << access.name;
    EXPECT_EQ(counting.calls(), 0) << access.name << ": the first window was given up";
    ASSERT_TRUE(f.flush()) << access.name;
    EXPECT_EQ(counting.writes, access.write ? 1 : 0) << access.name;
    EXPECT_EQ(counting.reads, 0) << access.name;
    ASSERT_EQ(f.close(), DosError::ok) << access.name;
    EXPECT_EQ(read_file("C:\\STORE.BIN"), model) << access.name;
  }
}

}  // namespace
}  // namespace vx
