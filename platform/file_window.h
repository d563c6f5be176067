#pragma once
// The buffers of a FileStream: a few windows of the file in memory (least recently used goes
// first), kept across seeks that land in them and written back only when a window is reused,
// the stream flushes or closes. Every transfer uses pread/pwrite at the stream's own
// position, so a seek costs no system call. Bytes are raw: text translation is the stream's
// business. Internal to platform/.
//
// Code that jumps between a few places of a file (a directory entry, a record, the end where
// records are added) keeps each place in its own window, so going back costs nothing. A
// window holds the bytes [start, start + valid): the file's content with this stream's
// changes over it. The windows never share a byte, so a byte is changed in one place only.
// A write outside every window starts a new window at the write's position without reading
// the file first; a read outside every window loads only the blocks it touches, or a whole
// buffer when it reads on from the end of a window (a file read from front to back), in
// place of the window it read to the end.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/dos_error.h"
#include "platform/stream_cursor.h"

namespace vx {

struct WindowSlot {
  std::vector<unsigned char> bytes;   // kBufferSize bytes once the slot is first used
  std::int64_t start = 0;             // file offset of bytes[0]
  std::size_t valid = 0;              // bytes[0, valid) hold the file's current content
  std::size_t dirty_begin = 0;        // [dirty_begin, dirty_end) differs from the file
  std::size_t dirty_end = 0;
  std::uint64_t used = 0;             // when last used, for choosing which slot to reuse

  bool dirty() const { return dirty_end > dirty_begin; }
  std::int64_t end() const { return start + static_cast<std::int64_t>(valid); }
  bool holds(std::int64_t at) const { return at >= start && at < end(); }
};

struct FileWindow : StreamCursor {
  static constexpr std::size_t kBufferSize = 16 * 1024;   // one window at most
  // Windows per stream; buffers are allocated as windows come into use, so a stream read
  // from front to back holds one, and one jumping all over a file at most 1 MiB.
  static constexpr std::size_t kSlots = 64;
  static constexpr std::int64_t kAlignment = 4096;        // loads start on a block boundary

  // Writes every changed byte back, in file order; false (and failed) when the host refuses
  // any of it. A window whose write-back failed is dropped, since what it holds is no longer
  // known to be what the file holds; the others are still written.
  bool flush_all();
  // Gives up every window and its memory; the caller has written every change back first.
  void drop_all();
  // Next raw byte at pos, or -1 at the end of the file or on a failure. After a byte was
  // read, --pos puts it back (it is still in a window).
  int raw_get() {
    const WindowSlot& s = slots_[current_];
    if (s.holds(pos)) return s.bytes[static_cast<std::size_t>(pos++ - s.start)];
    return raw_get_slow();
  }
  // Up to n bytes at pos; fewer at the end (at_eof) or on a failure.
  std::size_t raw_read(unsigned char* out, std::size_t n);
  // All n bytes at pos, or false on a failure.
  bool raw_write(const unsigned char* data, std::size_t n);
  // The file's length, counting bytes still in the windows.
  std::int64_t current_size();

 private:
  std::array<WindowSlot, kSlots> slots_;
  std::size_t current_ = 0;       // the slot used last; looked at first
  std::uint64_t clock_ = 0;

  int raw_get_slow();
  bool write_all(const unsigned char* data, std::size_t n, std::int64_t at);
  long read_some(unsigned char* data, std::size_t n, std::int64_t at);
  bool flush_slot(WindowSlot& slot);
  void touch(std::size_t index);
  // The slot holding `at`, or kSlots.
  std::size_t find(std::int64_t at) const;
  // The least recently used slot, written back and emptied; kSlots when the write-back failed.
  std::size_t reuse();
  // Loads a slot that holds `at` and as many of the `want` bytes from there as fit (as far
  // as the file has them) and makes it current; false on a host failure. At the end of the
  // file the loaded slot does not hold `at`.
  bool load(std::int64_t at, std::size_t want);
  // How far a write at `at` into slot `index` may go: to the end of the buffer or the start
  // of the next window, whichever is first.
  std::int64_t write_limit(std::size_t index) const;
};

}  // namespace vx
