#pragma once
// A host double for the stream tests: records every pread and pwrite that reaches the host
// (offset and size, in order) and can fail the Nth pwrite with ENOSPC.

#include <sys/types.h>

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
  std::vector<std::pair<std::int64_t, std::size_t>> reads;    // (offset, size)
  std::vector<std::pair<std::int64_t, std::size_t>> writes;

 private:
  int fail_write_at_;
  int write_count_ = 0;
};

}  // namespace vx::test
