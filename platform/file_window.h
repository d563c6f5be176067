#pragma once
// The buffer of a FileStream: one window of the file in memory, kept across seeks that land
// in it and written back only when the stream moves out of it, flushes or closes. Every
// transfer uses pread/pwrite at the stream's own position, so a seek costs no system call.
// Bytes are raw: text translation is the stream's business. Internal to platform/.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/dos_error.h"

namespace vx {

struct FileWindow {
  static constexpr std::size_t kBufferSize = 16 * 1024;
  static constexpr std::int64_t kAlignment = 4096;   // windows start on a block boundary

  int fd = -1;
  bool at_eof = false;            // a read hit the end
  bool failed = false;            // a transfer failed; `last` says why
  DosError last = DosError::ok;

  std::int64_t pos = 0;           // the stream's position in the file's bytes
  std::vector<unsigned char> buffer = std::vector<unsigned char>(kBufferSize);
  std::int64_t window = 0;        // file offset of buffer[0]
  std::size_t valid = 0;          // bytes of the buffer that hold the file's current content
  std::size_t dirty_begin = 0;    // [dirty_begin, dirty_end) differs from the file
  std::size_t dirty_end = 0;

  void fail(DosError error);
  bool in_window(std::int64_t at) const {
    return at >= window && at < window + static_cast<std::int64_t>(valid);
  }
  // Writes the changed bytes back; false (and failed) when the host refuses.
  bool flush_window();
  // Next raw byte at pos, or -1 at the end of the file or on a failure. After a byte was
  // read, --pos puts it back (it is still in the window).
  int raw_get();
  // Up to n bytes at pos; fewer at the end (at_eof) or on a failure.
  std::size_t raw_read(unsigned char* out, std::size_t n);
  // All n bytes at pos, or false on a failure.
  bool raw_write(const unsigned char* data, std::size_t n);
  // The file's length, counting bytes still in the buffer.
  std::int64_t current_size();

 private:
  bool write_all(const unsigned char* data, std::size_t n, std::int64_t at);
  long read_some(unsigned char* data, std::size_t n, std::int64_t at);
  bool load_window(std::int64_t at, std::size_t want);
};

}  // namespace vx
