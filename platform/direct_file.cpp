/*
 * Resolves a DOS path to a host file and works on it through one descriptor, fd_. open() has to
 * succeed first; until then fd_ is negative and the other calls answer invalid_handle, or -1 from
 * size(). Each read or write carries its own offset, so no file position is shared between calls.
 */
#include "platform/direct_file.h"

#include <cerrno>

#include "platform/drive_state.h"
#include "platform/errno_map.h"
#include "platform/host_calls.h"

namespace vx {

DirectFile::~DirectFile() {
  if (is_open()) (void)close();
}

DosError DirectFile::open(std::string_view dos_path, DirectAccess access) {
  if (is_open()) (void)close();
  DosPath path;
  if (DosError error = split_dos_path(dos_path, path); error != DosError::ok) return error;
  // A path without components names a drive's root, which is a directory.
  if (path.components.empty()) return DosError::access_denied;
  std::string host_path;
  if (DosError error = resolve_host_path(path, Resolve::existing, host_path); error != DosError::ok)
    return error;
  // O_NONBLOCK keeps the open from waiting on a FIFO without a reader; the fstat below then turns
  // away whatever is not a regular file.
  const int fd = host().open(host_path.c_str(),
                             (access == DirectAccess::read_write ? O_RDWR : O_WRONLY) | O_NONBLOCK | O_NOCTTY, 0);
  if (fd < 0) return dos_error_from_errno(errno);
  struct stat st;
  if (host().fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    host().close(fd);
    return DosError::access_denied;
  }
  fd_ = fd;
  return DosError::ok;
}

DosError DirectFile::write_at(std::int64_t offset, const void* buffer, std::size_t n) {
  if (!is_open()) return DosError::invalid_handle;
  if (offset < 0) return DosError::write_fault;
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  while (n > 0) {
    const ssize_t done = host().pwrite(fd_, bytes, n, static_cast<off_t>(offset));
    // A count of zero sets no errno and would loop forever, so it is a plain write_fault.
    if (done <= 0) return done < 0 ? dos_error_from_errno(errno, DosError::write_fault) : DosError::write_fault;
    bytes += done;
    n -= static_cast<std::size_t>(done);
    offset += done;
  }
  return DosError::ok;
}

DosError DirectFile::read_at(std::int64_t offset, void* buffer, std::size_t n) {
  if (!is_open()) return DosError::invalid_handle;
  if (offset < 0) return DosError::read_fault;
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (n > 0) {
    const ssize_t done = host().pread(fd_, bytes, n, static_cast<off_t>(offset));
    // Zero means end of file: 20 bytes asked at offset 90 of a 100-byte file give 10, then 0, so
    // read_fault, with those 10 already in the buffer.
    if (done <= 0) return DosError::read_fault;
    bytes += done;
    n -= static_cast<std::size_t>(done);
    offset += done;
  }
  return DosError::ok;
}

std::int64_t DirectFile::size() {
  struct stat st;
  if (!is_open() || host().fstat(fd_, &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

DosError DirectFile::truncate(std::int64_t length) {
  if (!is_open()) return DosError::invalid_handle;
  if (length < 0 || host().ftruncate(fd_, static_cast<off_t>(length)) != 0) return DosError::write_fault;
  return DosError::ok;
}

DosError DirectFile::sync() {
  if (!is_open()) return DosError::invalid_handle;
  return host().fsync(fd_) == 0 ? DosError::ok : DosError::write_fault;
}

DosError DirectFile::close() {
  if (!is_open()) return DosError::invalid_handle;
  const int closed = host().close(fd_);
  // Cleared even when close fails, since the descriptor's number may by then belong to another
  // file.
  fd_ = -1;
  return closed == 0 ? DosError::ok : DosError::write_fault;
}

}  // namespace vx
