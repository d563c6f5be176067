#include "platform/file_window.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/errno_map.h"
#include "platform/host_calls.h"

namespace vx {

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

bool FileWindow::flush_slot(WindowSlot& slot) {
  if (!slot.dirty()) return true;
  bool ok = write_all(slot.bytes.data() + slot.dirty_begin, slot.dirty_end - slot.dirty_begin,
                      slot.start + static_cast<std::int64_t>(slot.dirty_begin));
  slot.dirty_begin = slot.dirty_end = 0;
  if (!ok) slot.valid = 0;   // what the buffer holds is no longer what the file holds
  return ok;
}

bool FileWindow::flush_all() {
  // In file order, so that a file growing through several windows grows from front to back.
  bool ok = true;
  std::int64_t after = INT64_MIN;
  for (;;) {
    std::size_t next = kSlots;
    for (std::size_t i = 0; i < kSlots; ++i) {
      const WindowSlot& s = slots_[i];
      if (s.dirty() && s.start > after && (next == kSlots || s.start < slots_[next].start)) {
        next = i;
      }
    }
    if (next == kSlots) return ok;
    after = slots_[next].start;
    ok = flush_slot(slots_[next]) && ok;
  }
}

void FileWindow::drop_all() {
  for (WindowSlot& s : slots_) s = WindowSlot{};
  current_ = 0;
}

void FileWindow::touch(std::size_t index) {
  current_ = index;
  slots_[index].used = ++clock_;
}

std::size_t FileWindow::find(std::int64_t at) const {
  if (slots_[current_].holds(at)) return current_;
  for (std::size_t i = 0; i < kSlots; ++i) {
    if (slots_[i].holds(at)) return i;
  }
  return kSlots;
}

std::size_t FileWindow::reuse() {
  std::size_t oldest = 0;
  for (std::size_t i = 0; i < kSlots; ++i) {
    if (slots_[i].valid == 0 && !slots_[i].dirty()) {
      oldest = i;
      break;
    }
    if (slots_[i].used < slots_[oldest].used) oldest = i;
  }
  WindowSlot& s = slots_[oldest];
  if (!flush_slot(s)) return kSlots;
  s.valid = 0;
  if (s.bytes.empty()) s.bytes.resize(kBufferSize);
  return oldest;
}

std::int64_t FileWindow::write_limit(std::size_t index) const {
  const WindowSlot& s = slots_[index];
  std::int64_t limit = s.start + static_cast<std::int64_t>(kBufferSize);
  for (std::size_t i = 0; i < kSlots; ++i) {
    const WindowSlot& o = slots_[i];
    if (i != index && o.valid > 0 && o.start >= s.end() && o.start < limit) limit = o.start;
  }
  return limit;
}

// Reading on from the end of a window fills the whole buffer, as a file read from front to
// back wants; a jump elsewhere (a record looked up by its offset) reads only the blocks it
// touches, since the rest of a full buffer would rarely be used before the next jump. The
// load never covers a byte another window holds: that window's copy may be newer than the
// file's.
bool FileWindow::load(std::int64_t at, std::size_t want) {
  std::int64_t lo = at - at % kAlignment;
  std::size_t read_on_from = kSlots;
  for (std::size_t i = 0; i < kSlots; ++i) {
    const WindowSlot& s = slots_[i];
    if (s.valid == 0) continue;
    if (s.end() == at) read_on_from = i;
    if (s.end() <= at && s.end() > lo) lo = s.end();
  }
  const bool reading_on = read_on_from != kSlots;
  const std::int64_t full = lo + static_cast<std::int64_t>(kBufferSize);
  std::int64_t hi = full;
  if (!reading_on) {
    const std::int64_t reach = at + static_cast<std::int64_t>(std::max<std::size_t>(want, 1));
    hi = std::min(full, (reach + kAlignment - 1) / kAlignment * kAlignment);
  }
  for (const WindowSlot& s : slots_) {
    if (s.valid > 0 && s.start > at && s.start < hi) hi = s.start;
  }
  // A file read from front to back goes on in the window it has read to the end, so that it
  // keeps one window, as few bytes in memory as before and the others' windows where they are.
  // A window with changes stays: giving it up would cost a write.
  std::size_t index = kSlots;
  if (reading_on && !slots_[read_on_from].dirty()) {
    index = read_on_from;
  } else {
    index = reuse();
    if (index == kSlots) return false;
  }
  WindowSlot& slot = slots_[index];
  slot.valid = 0;
  const std::size_t span = static_cast<std::size_t>(hi - lo);
  long got = read_some(slot.bytes.data(), span, lo);
  if (got < 0) return false;
  if (static_cast<std::size_t>(got) < span) {
    // The file ends inside the load. When a window not yet written back lies beyond, the
    // file will reach that far once it is, and the bytes between read as zeros.
    for (const WindowSlot& s : slots_) {
      if (s.dirty() && s.start >= lo + got) {
        std::memset(slot.bytes.data() + got, 0, span - static_cast<std::size_t>(got));
        got = static_cast<long>(span);
        break;
      }
    }
  }
  slot.start = lo;
  slot.valid = static_cast<std::size_t>(got);
  touch(index);
  return true;
}

int FileWindow::raw_get_slow() {
  std::size_t index = find(pos);
  if (index == kSlots) {
    if (!load(pos, 1)) return -1;
    index = current_;
    if (!slots_[index].holds(pos)) return -1;
  }
  touch(index);
  const WindowSlot& s = slots_[index];
  return s.bytes[static_cast<std::size_t>(pos++ - s.start)];
}

std::size_t FileWindow::raw_read(unsigned char* out, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    std::size_t index = find(pos);
    if (index != kSlots) {
      touch(index);
      const WindowSlot& s = slots_[index];
      std::size_t offset = static_cast<std::size_t>(pos - s.start);
      std::size_t k = std::min(n - done, s.valid - offset);
      std::memcpy(out + done, s.bytes.data() + offset, k);
      done += k;
      pos += static_cast<std::int64_t>(k);
      continue;
    }
    if (n - done >= kBufferSize) {
      // A large read goes straight to the caller's memory, once every change is in the file.
      if (!flush_all()) return done;
      std::size_t want = n - done;
      long got = read_some(out + done, want, pos);
      if (got < 0) return done;
      done += static_cast<std::size_t>(got);
      pos += got;
      if (static_cast<std::size_t>(got) < want) at_eof = true;
      return done;
    }
    if (!load(pos, n - done)) return done;
    if (!slots_[current_].holds(pos)) {
      at_eof = true;
      return done;
    }
  }
  return done;
}

bool FileWindow::raw_write(const unsigned char* data, std::size_t n) {
  while (n > 0) {
    std::size_t index = find(pos);
    if (index == kSlots) {
      // Not inside a window: go on at the end of one that has room, or start a new one.
      for (std::size_t i = 0; i < kSlots; ++i) {
        const WindowSlot& s = slots_[i];
        if (s.valid > 0 && s.end() == pos && s.valid < kBufferSize) {
          index = i;
          break;
        }
      }
    }
    if (index == kSlots) {
      if (n >= kBufferSize) {
        // A large write goes straight to the file, after every earlier change; windows it
        // covers are dropped, since the file now holds newer bytes than they do.
        if (!flush_all()) return false;
        const std::int64_t end = pos + static_cast<std::int64_t>(n);
        for (WindowSlot& s : slots_) {
          if (s.valid > 0 && s.start < end && s.end() > pos) s.valid = 0;
        }
        if (!write_all(data, n, pos)) return false;
        pos = end;
        return true;
      }
      index = reuse();
      if (index == kSlots) return false;
      slots_[index].start = pos;   // nothing read: the write itself fills the window
    }
    touch(index);
    WindowSlot& s = slots_[index];
    std::size_t offset = static_cast<std::size_t>(pos - s.start);
    std::size_t k = n;
    if (pos + static_cast<std::int64_t>(n) > s.end()) {
      k = std::min(n, static_cast<std::size_t>(write_limit(index) - pos));
    }
    if (k == 0) {   // cannot happen: a window starting at pos would hold pos
      fail(DosError::write_fault);
      return false;
    }
    std::memcpy(s.bytes.data() + offset, data, k);
    if (!s.dirty()) {
      s.dirty_begin = offset;
      s.dirty_end = offset + k;
    } else {
      s.dirty_begin = std::min(s.dirty_begin, offset);
      s.dirty_end = std::max(s.dirty_end, offset + k);
    }
    s.valid = std::max(s.valid, offset + k);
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
  for (const WindowSlot& s : slots_) {
    if (s.dirty()) size = std::max(size, s.end());
  }
  return size;
}

}  // namespace vx
