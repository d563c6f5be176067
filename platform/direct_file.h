#pragma once
// A regular file opened by its DOS path for writing at offsets and cutting to a length, with
// no buffer and no sharing locks. It is the repair tool of a file that the caller already
// holds through a FileStream (which owns the sharing locks): the writes go straight to the
// host file, so a FileStream that has read nothing of the file yet sees them on its first
// read, and its size() follows the cut.
//
// Every call goes through host() (platform/host_calls.h). The file is closed by close() or
// by the destructor.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/dos_error.h"

namespace vx {

enum class DirectAccess {
  write,        // writes and cuts only
  read_write,   // reads as well (read_at)
};

class DirectFile {
 public:
  DirectFile() = default;
  ~DirectFile();
  DirectFile(const DirectFile&) = delete;
  DirectFile& operator=(const DirectFile&) = delete;

  // Opens an existing regular file for writing (and reading, when asked). Errors: those of
  // to_host, file_not_found, access_denied (not a regular file, read-only, no permission).
  [[nodiscard]] DosError open(std::string_view dos_path, DirectAccess access = DirectAccess::write);
  // Reads exactly n bytes at `offset` (>= 0), for a file opened with read_write. read_fault
  // when the file ends first or the host refuses; invalid_handle when not open.
  [[nodiscard]] DosError read_at(std::int64_t offset, void* buffer, std::size_t n);
  // The file's length in bytes, or -1 when the host cannot tell.
  std::int64_t size();
  bool is_open() const { return fd_ >= 0; }
  // Writes all n bytes at `offset` (>= 0). write_fault (or disk_full) when the host takes fewer.
  [[nodiscard]] DosError write_at(std::int64_t offset, const void* buffer, std::size_t n);
  // Cuts (or extends with zeros) the file to `length` bytes. write_fault when refused.
  [[nodiscard]] DosError truncate(std::int64_t length);
  // Makes every write durable (fsync). write_fault when refused.
  [[nodiscard]] DosError sync();
  // Closes; write_fault when the host reports a failure. invalid_handle when not open.
  DosError close();

 private:
  int fd_ = -1;
};

}  // namespace vx
