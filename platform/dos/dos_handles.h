#pragma once
// File handles of the current program, as DOS's handle services see them. A handle is an
// index into the program's handle table (20 entries, found through the far pointer and count
// in its PSP); each open entry holds a system file table index (platform/dos/system_files.h).
// The program runner saves and rebuilds this table around a child, and forces redirection
// files onto the standard handles; program execution gives the child, as its host standard
// input, output and error, the files that handles 0, 1 and 2 name at that moment.
//
// Errors: invalid_handle for a handle that is out of range or closed, too_many_open_files
// when the handle table or the system file table is full, and the mapped host error of a
// failed read, write or seek (write_fault, read_fault, disk_full, access_denied).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/dos_error.h"

namespace vx::dos {

// Takes over a host descriptor as a new handle (the machine closes it on the last close).
// On failure the caller still owns fd.
[[nodiscard]] DosError adopt_host_fd(int fd, std::string host_path, std::uint16_t& handle);
[[nodiscard]] DosError dos_close(std::uint16_t handle);                       // 3Eh
[[nodiscard]] DosError dos_dup(std::uint16_t handle, std::uint16_t& copy);    // 45h
// 46h: makes `target` name the same file as `handle`, closing what `target` named first.
[[nodiscard]] DosError dos_force_dup(std::uint16_t handle, std::uint16_t target);
[[nodiscard]] DosError dos_read(std::uint16_t handle, std::span<std::uint8_t> buffer,
                                std::size_t& done);
// Fewer bytes than asked with ok means the disk is full, as under DOS.
[[nodiscard]] DosError dos_write(std::uint16_t handle, std::span<const std::uint8_t> buffer,
                                 std::size_t& done);
enum class SeekFrom { start = 0, current = 1, end = 2 };
[[nodiscard]] DosError dos_seek(std::uint16_t handle, std::int64_t offset, SeekFrom from,
                                std::uint32_t& position);                     // 42h
// IOCTL 440Ah: whether the handle's file lies on a network file system of the host.
[[nodiscard]] DosError dos_is_remote(std::uint16_t handle, bool& remote);
// The SFT index that a handle names, or SystemFiles::kUnused.
std::uint8_t handle_entry(std::uint16_t handle);
// The host descriptor behind a handle; -1 when closed or a device without one.
int host_fd_of(std::uint16_t handle);

}  // namespace vx::dos
