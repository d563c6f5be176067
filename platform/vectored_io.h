#pragma once
// Whole transfers between a file and a list of buffers, for the held blocks
// (platform/held_blocks.h): a run of blocks is read straight into the blocks' own memory and
// written straight out of it, wherever each block lies, in one host call per run. Internal to
// platform/.
//
// Every call goes through host() (platform/host_calls.h): preadv and pwritev, or pread and
// pwrite when a call has one buffer only. A call moves at most `max_per_call` buffers
// (IOV_MAX unless a caller asks for fewer); a longer list takes several calls. A call the
// host cuts short is continued where it stopped, and one interrupted by a signal (EINTR) is
// made again, exactly as a single buffer's pread or pwrite would be.
//
// The buffers are the caller's and stay so; the list itself is used up: on return its entries
// no longer describe the buffers.

#include <limits.h>
#include <sys/uio.h>

#include <cstddef>
#include <cstdint>

#include "platform/stream_cursor.h"

namespace vx {

#ifdef IOV_MAX
inline constexpr std::size_t kHostMaxBuffers = IOV_MAX;
#else
inline constexpr std::size_t kHostMaxBuffers = 16;   // the least that POSIX allows
#endif

// Fills the `count` buffers in order with the file's bytes from `at` until they are full or
// the file ends. Returns the bytes read (less than the buffers' sum only at the end of the
// file), or -1 when the host fails: the cursor is then failed with the DOS form of errno
// (platform/errno_map.h), and what the buffers hold is unknown.
long read_vectored(StreamCursor& c, iovec* buffers, std::size_t count, std::int64_t at,
                   std::size_t max_per_call = kHostMaxBuffers);

// Writes the `count` buffers' bytes in order to the file from `at`. Returns true when every
// byte is written; false when the host fails or takes nothing: the cursor is then failed
// (disk_full, write_fault, ...), and the bytes from `at` on may be in the file, partly or not
// at all.
bool write_vectored(StreamCursor& c, iovec* buffers, std::size_t count, std::int64_t at,
                    std::size_t max_per_call = kHostMaxBuffers);

}  // namespace vx
