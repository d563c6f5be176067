#include "platform/vectored_io.h"

#include <sys/types.h>

#include <algorithm>
#include <cerrno>

#include "platform/errno_map.h"
#include "platform/host_calls.h"

namespace vx {
namespace {

// Moves the front of the list past `done` bytes: whole buffers are skipped, and the first one
// not done whole starts where the transfer stopped.
void advance(iovec*& buffers, std::size_t& count, std::size_t done) {
  while (count > 0 && done >= buffers->iov_len) {
    done -= buffers->iov_len;
    ++buffers;
    --count;
  }
  if (count > 0 && done > 0) {
    buffers->iov_base = static_cast<unsigned char*>(buffers->iov_base) + done;
    buffers->iov_len -= done;
  }
}

// One host call over the first buffers of the list (at most `max_per_call`).
ssize_t transfer(bool write, int fd, const iovec* buffers, std::size_t count, std::int64_t at,
                 std::size_t max_per_call) {
  const std::size_t n = std::min(count, std::max<std::size_t>(1, max_per_call));
  if (n == 1) {
    return write ? host().pwrite(fd, buffers->iov_base, buffers->iov_len, at)
                 : host().pread(fd, buffers->iov_base, buffers->iov_len, at);
  }
  return write ? host().pwritev(fd, buffers, static_cast<int>(n), at)
               : host().preadv(fd, buffers, static_cast<int>(n), at);
}

}  // namespace

long read_vectored(StreamCursor& c, iovec* buffers, std::size_t count, std::int64_t at,
                   std::size_t max_per_call) {
  long got = 0;
  // Empty buffers ask nothing of the file; they are passed over so that a zero result always
  // means the end of the file.
  advance(buffers, count, 0);
  while (count > 0) {
    const ssize_t done = transfer(false, c.fd, buffers, count, at + got, max_per_call);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) {
      c.fail(dos_error_from_errno(errno, DosError::read_fault));
      return -1;
    }
    if (done == 0) break;
    got += done;
    advance(buffers, count, static_cast<std::size_t>(done));
  }
  return got;
}

bool write_vectored(StreamCursor& c, iovec* buffers, std::size_t count, std::int64_t at,
                    std::size_t max_per_call) {
  advance(buffers, count, 0);
  while (count > 0) {
    const ssize_t done = transfer(true, c.fd, buffers, count, at, max_per_call);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      c.fail(done < 0 ? dos_error_from_errno(errno, DosError::write_fault)
                      : DosError::write_fault);
      return false;
    }
    at += done;
    advance(buffers, count, static_cast<std::size_t>(done));
  }
  return true;
}

}  // namespace vx
