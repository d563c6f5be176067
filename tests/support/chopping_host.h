#pragma once
// A host whose reads and writes at an offset fall short and get interrupted, for the tests of
// code that must carry every transfer to its end: each call, of one buffer or of several,
// moves at most `chunk` bytes (0: no limit), and every third one fails with EINTR before it
// moves anything. It counts the calls and the most buffers it was handed at once.
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/host_calls.h"

namespace vx::test {

class ChoppingHost : public ForwardingHostCalls {
 public:
  explicit ChoppingHost(std::size_t chunk) : ForwardingHostCalls(posix_host()), chunk_(chunk) {}
  ssize_t pread(int fd, void* b, size_t n, off_t o) override {
    if (interrupted()) return -1;
    ++single_calls;
    return ForwardingHostCalls::pread(fd, b, cut(n), o);
  }
  ssize_t pwrite(int fd, const void* b, size_t n, off_t o) override {
    if (interrupted()) return -1;
    ++single_calls;
    return ForwardingHostCalls::pwrite(fd, b, cut(n), o);
  }
  ssize_t preadv(int fd, const struct iovec* v, int c, off_t o) override {
    if (interrupted()) return -1;
    std::vector<iovec> part = chop(v, c);
    return ForwardingHostCalls::preadv(fd, part.data(), static_cast<int>(part.size()), o);
  }
  ssize_t pwritev(int fd, const struct iovec* v, int c, off_t o) override {
    if (interrupted()) return -1;
    std::vector<iovec> part = chop(v, c);
    return ForwardingHostCalls::pwritev(fd, part.data(), static_cast<int>(part.size()), o);
  }
  int single_calls = 0;
  int vectored_calls = 0;
  int most_buffers = 0;

 private:
  bool interrupted() {
    if (++calls_ % 3 != 0) return false;
    errno = EINTR;
    return true;
  }
  std::size_t cut(std::size_t n) const { return chunk_ == 0 ? n : std::min(n, chunk_); }
  std::vector<iovec> chop(const struct iovec* v, int c) {
    ++vectored_calls;
    most_buffers = std::max(most_buffers, c);
    std::vector<iovec> part;
    std::size_t left = chunk_ == 0 ? SIZE_MAX : chunk_;
    for (int i = 0; i < c && left > 0; ++i) {
      part.push_back({v[i].iov_base, std::min(v[i].iov_len, left)});
      left -= part.back().iov_len;
    }
    return part;
  }
  std::size_t chunk_;
  int calls_ = 0;
};

}  // namespace vx::test
