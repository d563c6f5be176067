#pragma once
// A host double for the stream tests: records every read and write at an offset that reaches
// the host (offset and size, in order; a preadv or pwritev is one transfer of its buffers'
// sum, as a pread or pwrite) and can fail the Nth of the writes with ENOSPC.

#include <sys/types.h>
#include <sys/uio.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/host_calls.h"

namespace vx::test {

class RecordingHost : public ForwardingHostCalls {
 public:
  // fail_write_at: the number of the pwrite that fails (1 is the first); 0 for none.
  explicit RecordingHost(HostCalls& inner, int fail_write_at = 0)
      : ForwardingHostCalls(inner), fail_write_at_(fail_write_at) {}
  ssize_t pread(int fd, void* b, size_t n, off_t o) override {
    reads.emplace_back(static_cast<std::int64_t>(o), n);
    return ForwardingHostCalls::pread(fd, b, n, o);
  }
  ssize_t pwrite(int fd, const void* b, size_t n, off_t o) override {
    if (++write_count_ == fail_write_at_) {
      errno = ENOSPC;
      return -1;
    }
    writes.emplace_back(static_cast<std::int64_t>(o), n);
    return ForwardingHostCalls::pwrite(fd, b, n, o);
  }
  ssize_t preadv(int fd, const struct iovec* v, int c, off_t o) override {
    reads.emplace_back(static_cast<std::int64_t>(o), sum(v, c));
    return ForwardingHostCalls::preadv(fd, v, c, o);
  }
  ssize_t pwritev(int fd, const struct iovec* v, int c, off_t o) override {
    if (++write_count_ == fail_write_at_) {
      errno = ENOSPC;
      return -1;
    }
    writes.emplace_back(static_cast<std::int64_t>(o), sum(v, c));
    return ForwardingHostCalls::pwritev(fd, v, c, o);
  }
  std::vector<std::pair<std::int64_t, std::size_t>> reads;    // (offset, size)
  std::vector<std::pair<std::int64_t, std::size_t>> writes;

 private:
  static std::size_t sum(const struct iovec* v, int c) {
    std::size_t n = 0;
    for (int i = 0; i < c; ++i) n += v[i].iov_len;
    return n;
  }
  int fail_write_at_;
  int write_count_ = 0;
};

}  // namespace vx::test
