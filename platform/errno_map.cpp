/*
 * Folds many host errno values into fewer DOS errors through one switch, so callers must save
 * errno before another host call can overwrite it.
 */
#include "platform/errno_map.h"

#include <cerrno>

namespace vx {

DosError dos_error_from_errno(int error_number, DosError missing) {
  switch (error_number) {
    case 0: return DosError::ok;
    // The one case the caller decides: a failed unlink gives file_not_found by default, while a
    // failed mkdir passes path_not_found.
    case ENOENT: return missing;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return DosError::path_not_found;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ENOTEMPTY:
    case EEXIST:
    case ETXTBSY:
    case EBUSY: return DosError::access_denied;
    case EXDEV: return DosError::not_same_device;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return DosError::disk_full;
    case EMFILE:
    case ENFILE: return DosError::too_many_open_files;
    case ENOMEM: return DosError::insufficient_memory;
    case EBADF: return DosError::invalid_handle;
    case EAGAIN: return DosError::sharing_violation;
    default: return DosError::general_failure;
  }
}

}  // namespace vx
