// Whole transfers of buffer lists: every byte reaches the file and comes back in order however
// the host cuts the calls short, interrupts them or limits the buffers per call; the end of
// the file ends a read; a refusal fails the cursor with its DOS error.
#include "platform/vectored_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/host_calls.h"
#include "tests/support/chopping_host.h"
#include "tests/support/temp_drive.h"

namespace vx {
namespace {

using test::ChoppingHost;

// Fails every vectored call with `error_number`, or makes it move nothing when that is 0.
class RefusingHost : public ForwardingHostCalls {
 public:
  // 0 is not an error number, so it can stand for the case without an error. Calls other than
  // preadv and pwritev still go to the POSIX host.
  explicit RefusingHost(int error_number)
      : ForwardingHostCalls(posix_host()), error_number_(error_number) {}
  ssize_t preadv(int, const struct iovec*, int, off_t) override { return refuse(); }
  ssize_t pwritev(int, const struct iovec*, int, off_t) override { return refuse(); }

 private:
  ssize_t refuse() {
    if (error_number_ == 0) return 0;
    errno = error_number_;
    return -1;
  }
  int error_number_;
};

class VectoredIo : public test::TempDrive {
 protected:
  // A cursor on C:\V.BIN, opened for reading and writing.
  StreamCursor open_cursor() {
    // The caller owns the descriptor and closes it. O_CREAT without O_TRUNC keeps the bytes that
    // write_file has put there, which the tests rely on.
    StreamCursor c;
    c.fd = ::open(host_path("C:\\V.BIN").c_str(), O_RDWR | O_CREAT, 0644);
    EXPECT_GE(c.fd, 0);
    return c;
  }
  static std::string pattern(std::size_t size, int seed) {
    std::string bytes(size, '\0');
    // 31 is odd, so 256 neighbouring bytes all differ and a piece shifted by a few bytes shows.
    // Seed 5 gives 5, 36, 67 and so on, cut to a char.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 31 + seed);
    return bytes;
  }
  // One buffer per size, over consecutive pieces of `bytes`.
  static std::vector<iovec> buffers_over(std::string& bytes, const std::vector<std::size_t>& sizes) {
    // The entries point into `bytes`, which must outlive the list and keep its size, and the sizes
    // may add up to no more than it holds. Sizes 10, 0, 3000, 0, 0, 5 start at offsets 0, 10, 10,
    // 3010, 3010 and 3010, so an empty buffer shares its start with the next one.
    std::vector<iovec> list;
    std::size_t at = 0;
    for (std::size_t n : sizes) {
      list.push_back({bytes.data() + at, n});
      at += n;
    }
    return list;
  }
};

TEST_F(VectoredIo, EveryByteGoesOutAndComesBackInOrder) {
  struct Case {
    const char* name;
    std::vector<std::size_t> sizes;
    std::size_t chunk;          // bytes the host moves per call at most; 0: all
    std::size_t max_per_call;   // buffers per call at most
  };
  const Case cases[] = {
      {"blocks", {4096, 4096, 4096}, 0, kHostMaxBuffers},
      {"blocks, cut short", {4096, 4096, 4096}, 1000, kHostMaxBuffers},
      {"pieces with empty ones", {10, 0, 3000, 0, 0, 5}, 0, kHostMaxBuffers},
      {"pieces, cut to a few bytes", {10, 0, 3000, 0, 0, 5}, 7, kHostMaxBuffers},
      {"many buffers, three per call", std::vector<std::size_t>(20, 100), 0, 3},
      {"many buffers, three per call, cut short", std::vector<std::size_t>(20, 100), 250, 3},
      {"one buffer per call", {4096, 17, 4096}, 0, 1},
      {"a single buffer", {5000}, 1500, kHostMaxBuffers},
  };
  for (const Case& c : cases) {
    // The transfer starts at offset 40, so the first 40 dashes must still be there at the end.
    write_file("C:\\V.BIN", std::string(100, '-'));
    std::size_t total = 0;
    for (std::size_t n : c.sizes) total += n;
    std::string out = pattern(total, 5);
    const std::string sent = out;
    StreamCursor cursor = open_cursor();
    ChoppingHost chopping(c.chunk);
    {
      HostCallsScope scope(chopping);
      std::vector<iovec> list = buffers_over(out, c.sizes);
      ASSERT_TRUE(write_vectored(cursor, list.data(), list.size(), 40, c.max_per_call)) << c.name;
      std::string in(total, '\0');
      // Built anew over `in`, so the bytes read land in memory that held only zeros and cannot be
      // the ones just sent.
      list = buffers_over(in, c.sizes);
      EXPECT_EQ(read_vectored(cursor, list.data(), list.size(), 40, c.max_per_call),
                static_cast<long>(total))
          << c.name;
      EXPECT_EQ(in, sent) << c.name;
    }
    EXPECT_FALSE(cursor.failed) << c.name;
    EXPECT_EQ(out, sent) << c.name << ": the bytes written are not touched";
    EXPECT_LE(chopping.most_buffers, static_cast<int>(c.max_per_call)) << c.name;
    // With one buffer per call there is nothing to gather, and the transfer has to get by without
    // vectored calls.
    if (c.max_per_call == 1) {
      EXPECT_EQ(chopping.vectored_calls, 0) << c.name;
    }
    ::close(cursor.fd);
    std::string file = std::string(40, '-') + sent;
    if (file.size() < 100) file += std::string(100 - file.size(), '-');
    EXPECT_EQ(read_file("C:\\V.BIN"), file) << c.name;
  }
}

TEST_F(VectoredIo, AReadEndsAtTheEndOfTheFile) {
  const std::string bytes = pattern(5000, 1);
  write_file("C:\\V.BIN", bytes);
  StreamCursor cursor = open_cursor();
  ChoppingHost chopping(1500);
  HostCallsScope scope(chopping);
  std::string in(3 * 4096, '\0');
  std::vector<iovec> list = buffers_over(in, {4096, 4096, 4096});
  // From offset 1000 a file of 5000 bytes has 4000 left of the 12288 asked for. At 1500 bytes per
  // call that takes at least three calls, and a short one must not be taken for the end.
  EXPECT_EQ(read_vectored(cursor, list.data(), list.size(), 1000), 4000);
  EXPECT_EQ(in.substr(0, 4000), bytes.substr(1000));
  list = buffers_over(in, {4096, 4096});
  EXPECT_EQ(read_vectored(cursor, list.data(), list.size(), 6000), 0) << "past the end";
  EXPECT_FALSE(cursor.failed);
  ::close(cursor.fd);
}

TEST_F(VectoredIo, ARefusalFailsTheCursor) {
  struct Case {
    int error_number;     // 0: the host moves nothing and reports no error
    bool write;
    DosError expected;
  };
  // A write that moves nothing without an error has to become write_fault, as trying again could
  // go on for ever. For a read the same zero means the end of the file, so it has no row here.
  const Case cases[] = {
      {ENOSPC, true, DosError::disk_full},
      {EIO, true, DosError::general_failure},
      {0, true, DosError::write_fault},
      {EIO, false, DosError::general_failure},
      {EBADF, false, DosError::invalid_handle},
  };
  for (const Case& c : cases) {
    // 9000 bytes cover the 8192 asked for, so a read cannot meet the end of the file and its -1
    // comes from the refusal.
    write_file("C:\\V.BIN", pattern(9000, 2));
    StreamCursor cursor = open_cursor();
    std::string bytes(8192, 'x');
    std::vector<iovec> list = buffers_over(bytes, {4096, 4096});
    RefusingHost refusing(c.error_number);
    {
      HostCallsScope scope(refusing);
      if (c.write) {
        EXPECT_FALSE(write_vectored(cursor, list.data(), list.size(), 0)) << c.error_number;
      } else {
        EXPECT_EQ(read_vectored(cursor, list.data(), list.size(), 0), -1) << c.error_number;
      }
    }
    EXPECT_TRUE(cursor.failed) << c.error_number;
    EXPECT_EQ(cursor.last, c.expected) << c.error_number;
    ::close(cursor.fd);
  }
}

}  // namespace
}  // namespace vx
