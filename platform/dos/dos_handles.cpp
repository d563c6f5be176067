/*
 * Implements handles as a two-step lookup: a handle selects a byte in the PSP's table in emulated
 * memory, and that byte selects a system file entry holding the host descriptor. The services
 * resolve a handle through handle_entry before touching the file. Duplicates share one entry by
 * reference count, so each table byte that names an entry must be matched by one reference. An
 * entry with a negative descriptor is a device without a host side, and read, write, seek and the
 * remote check answer for it themselves.
 */
#include "platform/dos/dos_handles.h"

#include <cerrno>
#include <linux/magic.h>
#include <unistd.h>

#include "platform/dos/dos_machine.h"
#include "platform/host_calls.h"

namespace vx::dos {

namespace {

// The table pointer is read again on each call, so a changed PSP pointer takes effect at once.
// Nothing is range-checked here: callers must keep handle below handle_count().
std::uint32_t slot_address(std::uint16_t handle) {
  FarPtr table = machine().handle_table();
  return linear(table.segment, static_cast<std::uint16_t>(table.offset + handle));
}

// The fallback names the operation that failed, for host errors with no closer DOS meaning.
DosError from_errno(int e, DosError fallback) {
  switch (e) {
    case ENOSPC: case EDQUOT: case EFBIG: return DosError::disk_full;
    case EACCES: case EPERM: case EROFS: return DosError::access_denied;
    case EBADF: return DosError::invalid_handle;
    default: return fallback;
  }
}

// The lowest closed slot of the handle table, or -1.
int free_slot() {
  DosMachine& m = machine();
  for (std::uint16_t h = 0; h < m.handle_count(); ++h) {
    if (m.memory().byte(slot_address(h)) == SystemFiles::kUnused) return h;
  }
  return -1;
}

}  // namespace

// Out-of-range handles, closed slots and bytes naming no live entry all give kUnused. After any
// other result, callers can use files().get(entry) without a null test.
std::uint8_t handle_entry(std::uint16_t handle) {
  DosMachine& m = machine();
  if (handle >= m.handle_count()) return SystemFiles::kUnused;
  std::uint8_t entry = m.memory().byte(slot_address(handle));
  return m.files().get(entry) ? entry : SystemFiles::kUnused;
}

int host_fd_of(std::uint16_t handle) {
  std::uint8_t entry = handle_entry(handle);
  if (entry == SystemFiles::kUnused) return -1;
  return machine().files().get(entry)->fd;
}

DosError adopt_host_fd(int fd, std::string host_path, std::uint16_t& handle) {
  // The slot is found before the file is added, so a full handle table leaves no entry behind.
  // `handle` is written only on success.
  int slot = free_slot();
  if (slot < 0) return DosError::too_many_open_files;
  std::optional<std::uint8_t> entry = machine().files().add(fd, std::move(host_path));
  if (!entry) return DosError::too_many_open_files;
  machine().memory().set_byte(slot_address(static_cast<std::uint16_t>(slot)), *entry);
  handle = static_cast<std::uint16_t>(slot);
  return DosError::ok;
}

DosError dos_close(std::uint16_t handle) {
  std::uint8_t entry = handle_entry(handle);
  if (entry == SystemFiles::kUnused) return DosError::invalid_handle;
  // Only this slot is cleared and one reference dropped; a duplicate handle still names the entry
  // and keeps the file open.
  machine().memory().set_byte(slot_address(handle), SystemFiles::kUnused);
  machine().files().release(entry);
  return DosError::ok;
}

DosError dos_dup(std::uint16_t handle, std::uint16_t& copy) {
  std::uint8_t entry = handle_entry(handle);
  if (entry == SystemFiles::kUnused) return DosError::invalid_handle;
  int slot = free_slot();
  if (slot < 0) return DosError::too_many_open_files;
  // Without the extra reference, closing either handle would release the entry that the other
  // still names.
  machine().files().add_reference(entry);
  machine().memory().set_byte(slot_address(static_cast<std::uint16_t>(slot)), entry);
  copy = static_cast<std::uint16_t>(slot);
  return DosError::ok;
}

DosError dos_force_dup(std::uint16_t handle, std::uint16_t target) {
  std::uint8_t entry = handle_entry(handle);
  if (entry == SystemFiles::kUnused || target >= machine().handle_count()) {
    return DosError::invalid_handle;
  }
  // This must return before the close below, which would otherwise drop the very entry to be
  // shared.
  if (handle == target) return DosError::ok;
  // Even if both handles already share one entry, `handle` keeps its own reference, so the entry
  // survives this close.
  if (handle_entry(target) != SystemFiles::kUnused) (void)dos_close(target);
  machine().files().add_reference(entry);
  machine().memory().set_byte(slot_address(target), entry);
  return DosError::ok;
}

DosError dos_read(std::uint16_t handle, std::span<std::uint8_t> buffer, std::size_t& done) {
  done = 0;
  std::uint8_t entry = handle_entry(handle);
  if (entry == SystemFiles::kUnused) return DosError::invalid_handle;
  int fd = machine().files().get(entry)->fd;
  if (fd < 0) return DosError::ok;   // a device without host side reads as end of file
  // The host may return fewer bytes than asked, for instance from a pipe, so the loop goes on
  // until the buffer is full or the host reports end of file. After an error, `done` still counts
  // the bytes read before it.
  while (done < buffer.size()) {
    ssize_t n = host().read(fd, buffer.data() + done, buffer.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return from_errno(errno, DosError::read_fault);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return DosError::ok;
}

DosError dos_write(std::uint16_t handle, std::span<const std::uint8_t> buffer,
                   std::size_t& done) {
  done = 0;
  std::uint8_t entry = handle_entry(handle);
  if (entry == SystemFiles::kUnused) return DosError::invalid_handle;
  int fd = machine().files().get(entry)->fd;
  // A device without a host side swallows the data and reports it all as written.
  if (fd < 0) {
    done = buffer.size();
    return DosError::ok;
  }
  while (done < buffer.size()) {
    ssize_t n = host().write(fd, buffer.data() + done, buffer.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A full disk is reported through the count, not the error: if 600 of 1000 bytes fit, the
    // result is ok with done = 600.
    if (n < 0 && (errno == ENOSPC || errno == EFBIG || errno == EDQUOT)) break;   // short write
    if (n < 0) return from_errno(errno, DosError::write_fault);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return DosError::ok;
}

DosError dos_seek(std::uint16_t handle, std::int64_t offset, SeekFrom from,
                  std::uint32_t& position) {
  std::uint8_t entry = handle_entry(handle);
  if (entry == SystemFiles::kUnused) return DosError::invalid_handle;
  int fd = machine().files().get(entry)->fd;
  if (fd < 0) {
    position = 0;
    return DosError::ok;
  }
  int whence = from == SeekFrom::start ? SEEK_SET : from == SeekFrom::current ? SEEK_CUR : SEEK_END;
  off_t r = host().lseek(fd, static_cast<off_t>(offset), whence);
  if (r < 0) return from_errno(errno, DosError::invalid_function);
  // 0xFFFFFFFF is the last position that fits the 32-bit result; 0x100000000 is refused rather
  // than cut to 0.
  if (r > 0xFFFFFFFFLL) return DosError::invalid_function;   // past DOS's 4 GiB
  position = static_cast<std::uint32_t>(r);
  return DosError::ok;
}

DosError dos_is_remote(std::uint16_t handle, bool& remote) {
  remote = false;
  std::uint8_t entry = handle_entry(handle);
  if (entry == SystemFiles::kUnused) return DosError::invalid_handle;
  int fd = machine().files().get(entry)->fd;
  if (fd < 0) return DosError::ok;
  struct statfs st {};
  // If the host can't tell the file system type, the file counts as local and the call still
  // succeeds.
  if (host().fstatfs(fd, &st) != 0) return DosError::ok;
  constexpr long kCifs = 0xFF534D42;
  constexpr long kSmb2 = 0xFE534D42;
  long type = static_cast<long>(st.f_type);
  remote = type == NFS_SUPER_MAGIC || type == SMB_SUPER_MAGIC || type == kCifs ||
           type == kSmb2;
  return DosError::ok;
}

}  // namespace vx::dos
