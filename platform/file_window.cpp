#include "platform/file_window.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/errno_map.h"
#include "platform/host_calls.h"

namespace vx {

void FileWindow::fail(DosError error) {
  failed = true;
  last = error;
}

bool FileWindow::write_all(const unsigned char* data, std::size_t n, std::int64_t at) {
  while (n > 0) {
    ssize_t done = host().pwrite(fd, data, n, at);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      fail(done < 0 ? dos_error_from_errno(errno, DosError::write_fault) : DosError::write_fault);
      return false;
    }
    data += done;
    n -= static_cast<std::size_t>(done);
    at += done;
  }
  return true;
}

// Reads as much as possible up to n bytes at `at`; -1 on a host failure.
long FileWindow::read_some(unsigned char* data, std::size_t n, std::int64_t at) {
  std::size_t got = 0;
  while (got < n) {
    ssize_t done = host().pread(fd, data + got, n - got, at + static_cast<std::int64_t>(got));
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) {
      fail(dos_error_from_errno(errno, DosError::read_fault));
      return -1;
    }
    if (done == 0) break;
    got += static_cast<std::size_t>(done);
  }
  return static_cast<long>(got);
}

bool FileWindow::flush_window() {
  if (dirty_end <= dirty_begin) return true;
  bool ok = write_all(buffer.data() + dirty_begin, dirty_end - dirty_begin,
                      window + static_cast<std::int64_t>(dirty_begin));
  dirty_begin = dirty_end = 0;
  if (!ok) valid = 0;   // what the buffer holds is no longer what the file holds
  return ok;
}

// Moves the window so that it starts at or before `at` and holds at least the `want` bytes
// from there (as far as the file has them); false on a host failure. Reading on from the end
// of the window fills the whole buffer, as a file read from front to back wants; a jump
// elsewhere (a record looked up by its offset) reads only the blocks it touches, since the
// rest of a full buffer would rarely be used before the next jump.
bool FileWindow::load_window(std::int64_t at, std::size_t want) {
  const bool reading_on = at == window + static_cast<std::int64_t>(valid);
  if (!flush_window()) return false;
  window = at - at % kAlignment;
  valid = 0;
  std::size_t span = buffer.size();
  if (!reading_on) {
    const std::size_t block = static_cast<std::size_t>(kAlignment);
    const std::size_t needed = static_cast<std::size_t>(at - window) + std::max<std::size_t>(want, 1);
    span = std::min(span, (needed + block - 1) / block * block);
  }
  long got = read_some(buffer.data(), span, window);
  if (got < 0) return false;
  valid = static_cast<std::size_t>(got);
  return true;
}

// Next raw byte, or -1 at the end of the file or on a failure.
int FileWindow::raw_get() {
  if (!in_window(pos) && (!load_window(pos, 1) || !in_window(pos))) return -1;
  return buffer[static_cast<std::size_t>(pos++ - window)];
}

std::size_t FileWindow::raw_read(unsigned char* out, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    if (in_window(pos)) {
      std::size_t offset = static_cast<std::size_t>(pos - window);
      std::size_t k = std::min(n - done, valid - offset);
      std::memcpy(out + done, buffer.data() + offset, k);
      done += k;
      pos += static_cast<std::int64_t>(k);
      continue;
    }
    if (n - done >= buffer.size()) {
      // A large read goes straight to the caller's memory.
      if (!flush_window()) return done;
      std::size_t want = n - done;
      long got = read_some(out + done, want, pos);
      if (got < 0) return done;
      done += static_cast<std::size_t>(got);
      pos += got;
      if (static_cast<std::size_t>(got) < want) at_eof = true;
      return done;
    }
    if (!load_window(pos, n - done)) return done;
    if (!in_window(pos)) {
      at_eof = true;
      return done;
    }
  }
  return done;
}

bool FileWindow::raw_write(const unsigned char* data, std::size_t n) {
  while (n > 0) {
    bool writable_here = pos >= window && pos <= window + static_cast<std::int64_t>(valid) &&
                         pos < window + static_cast<std::int64_t>(buffer.size());
    if (!writable_here) {
      if (n >= buffer.size()) {
        if (!flush_window()) return false;
        std::int64_t end = pos + static_cast<std::int64_t>(n);
        if (end > window && pos < window + static_cast<std::int64_t>(valid)) valid = 0;
        if (!write_all(data, n, pos)) return false;
        pos = end;
        return true;
      }
      if (!load_window(pos, n)) return false;
      if (pos > window + static_cast<std::int64_t>(valid)) {
        // Past the end of the file: the window starts empty where the write goes.
        window = pos;
        valid = 0;
      }
      continue;
    }
    std::size_t offset = static_cast<std::size_t>(pos - window);
    std::size_t k = std::min(n, buffer.size() - offset);
    std::memcpy(buffer.data() + offset, data, k);
    if (dirty_end <= dirty_begin) {
      dirty_begin = offset;
      dirty_end = offset + k;
    } else {
      dirty_begin = std::min(dirty_begin, offset);
      dirty_end = std::max(dirty_end, offset + k);
    }
    valid = std::max(valid, offset + k);
    data += k;
    n -= k;
    pos += static_cast<std::int64_t>(k);
  }
  return true;
}

std::int64_t FileWindow::current_size() {
  struct stat st;
  std::int64_t size = 0;
  if (host().fstat(fd, &st) == 0) {
    size = st.st_size;
  } else {
    fail(dos_error_from_errno(errno, DosError::read_fault));
  }
  if (dirty_end > dirty_begin) size = std::max(size, window + static_cast<std::int64_t>(valid));
  return size;
}

}  // namespace vx
