/*
 * Turns a DOS path into an open DOS handle. dos_open and dos_create first divert device names to
 * the null device. Other paths are mapped to a host path under the critical-error check, opened on
 * the host, and the descriptor is handed to adopt_host_fd, which enters it in the handle table.
 * Until that adoption succeeds the descriptor belongs to this code, so the failure paths after an
 * open close it.
 */
#include "platform/dos/dos_files.h"

#include <cctype>
#include <cerrno>

#include "platform/dos/critical_error.h"
#include "platform/dos/dos_version.h"
#include "platform/dos/dos_handles.h"
#include "platform/drive_map.h"
#include "platform/errno_map.h"
#include "platform/file_ops.h"
#include "platform/host_calls.h"

namespace vx::dos {

namespace {

// "c:x.txt" gives 'C'; a path without a colon in second place, including an empty one, gives the
// current drive.
char drive_of(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
  }
  return current_drive();
}

DosError host_of(std::string_view path, Resolve mode, std::string& host_path) {
  return with_critical_check(drive_of(path), [&] { return to_host(path, mode, host_path); });
}

DosError open_host(const std::string& host_path, int flags, std::uint8_t attributes,
                   std::uint16_t& handle) {
  // errno must be read straight after this call, before another host call can change it.
  int fd = host().open(host_path.c_str(), flags, 0644);
  if (fd < 0) return dos_error_from_errno(errno, DosError::file_not_found);
  struct stat st {};
  // The host lets a directory be opened for reading, so the type is checked on the descriptor and
  // the open refused here.
  if (host().fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    (void)host().close(fd);
    return DosError::access_denied;
  }
  // The mode is changed only after the open, so this descriptor keeps its write access: a file
  // made as 0644 becomes 0444 while the new handle can still fill it.
  if ((flags & O_CREAT) && (attributes & attr::read_only)) {
    (void)host().chmod(host_path.c_str(), st.st_mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH));
  }
  DosError e = adopt_host_fd(fd, host_path, handle);
  if (e != DosError::ok) (void)host().close(fd);
  return e;
}

// Eight characters from a counter mixed with the clock, so that two checkers on one
// directory rarely try the same name; a clash just tries the next one.
std::string unique_name(std::uint32_t attempt) {
  static std::uint32_t counter = 0;
  // The arithmetic wraps in 32 bits by design. The static counter makes calls within the same
  // clock second differ.
  std::uint32_t v = static_cast<std::uint32_t>(host().time()) * 2654435761u + (++counter) * 40503u +
                    attempt * 7919u + static_cast<std::uint32_t>(host().getpid()) * 97u;
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
  std::string name;
  for (int i = 0; i < 8; ++i) {
    // The low five bits choose a digit, then v rotates right by five. Eight digits need 40 bits,
    // so the last two reuse low bits. For example, v = 33 starts with '1', '1', '0'.
    name.push_back(kDigits[v & 31]);
    v = (v >> 5) | (v << 27);
  }
  return name;
}

// NUL, AUX and PRN (with any extension, in any directory) are devices: their host side is
// the null device, so that a redirection to NUL never creates a file.
bool is_null_device(std::string_view path) {
  // The colon counts as a separator too, so "A:NUL" matches; "C:\TMP\nul.txt" is cut to "nul" and
  // compared as "NUL".
  std::size_t slash = path.find_last_of("\\/:");
  std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  base = base.substr(0, base.find('.'));
  std::string upper;
  for (char c : base) upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  return upper == "NUL" || upper == "AUX" || upper == "PRN";
}

DosError open_null(std::uint16_t& handle) {
  int fd = host().open("/dev/null", O_RDWR, 0);
  if (fd < 0) return DosError::general_failure;
  DosError e = adopt_host_fd(fd, "/dev/null", handle);
  if (e != DosError::ok) (void)host().close(fd);
  return e;
}

}  // namespace

DosError dos_open(std::string_view path, OpenAccess access, std::uint16_t& handle) {
  // Tested before the drive is resolved, so a device name opens even on a drive that is not
  // mapped.
  if (is_null_device(path)) return open_null(handle);
  std::string host_path;
  if (DosError e = host_of(path, Resolve::existing, host_path); e != DosError::ok) return e;
  int flags = access == OpenAccess::read ? O_RDONLY : access == OpenAccess::write ? O_WRONLY : O_RDWR;
  // DOS refuses writing to a read-only file whoever asks (the host would let root do it).
  std::uint8_t attributes = 0;
  // A failed attribute lookup is not reported here; the open below then gives the error.
  if (access != OpenAccess::read && get_attributes(path, attributes) == DosError::ok &&
      (attributes & attr::read_only)) {
    return DosError::access_denied;
  }
  return open_host(host_path, flags, 0, handle);
}

DosError dos_create(std::string_view path, std::uint8_t attributes, std::uint16_t& handle) {
  if (is_null_device(path)) return open_null(handle);
  std::string host_path;
  if (DosError e = host_of(path, Resolve::for_create, host_path); e != DosError::ok) return e;
  std::uint8_t existing = 0;
  // This must come before the open, because O_TRUNC would already have emptied the read-only file.
  if (get_attributes(path, existing) == DosError::ok && (existing & attr::read_only)) {
    return DosError::access_denied;
  }
  return open_host(host_path, O_RDWR | O_CREAT | O_TRUNC, attributes, handle);
}

DosError dos_create_unique(std::string_view directory, std::uint8_t attributes,
                           std::string& full_name, std::uint16_t& handle) {
  if (!dos_version().at_least(3, 0)) return DosError::invalid_function;   // a DOS 3 service
  std::string dir(directory);
  // An empty directory becomes "\", while "D:" stays as it is.
  if (dir.empty() || (dir.back() != '\\' && dir.back() != '/' && dir.back() != ':')) dir += '\\';
  for (std::uint32_t attempt = 0; attempt < 1000; ++attempt) {
    std::string name = dir + unique_name(attempt);
    std::string host_path;
    if (DosError e = host_of(name, Resolve::for_create, host_path); e != DosError::ok) return e;
    // O_EXCL makes the existence test and the creation one step, so a file that is already there
    // is never opened or emptied.
    DosError e = open_host(host_path, O_RDWR | O_CREAT | O_EXCL, attributes, handle);
    if (e == DosError::ok) {
      full_name = name;
      return DosError::ok;
    }
    // Only a name clash leads to another attempt. access_denied counts as one when the name
    // exists; otherwise a retry could not help.
    if (e != DosError::file_exists && e != DosError::access_denied) return e;
    if (e == DosError::access_denied && !path_exists(name)) return e;   // not a name clash
  }
  return DosError::access_denied;
}

}  // namespace vx::dos
