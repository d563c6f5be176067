/*
 * Gives each DOS error code the short phrase that messages show for it. The phrases are string
 * literals, so a returned view stays valid for the whole run and the caller frees nothing.
 */
#include "platform/dos_error.h"

namespace vx {

std::string_view to_string(DosError error) {
  // There is no default label, so a compiler that warns about unhandled enumerators can point here
  // when a code is added to DosError without a phrase.
  switch (error) {
    case DosError::ok: return "ok";
    case DosError::invalid_function: return "invalid function";
    case DosError::file_not_found: return "file not found";
    case DosError::path_not_found: return "path not found";
    case DosError::too_many_open_files: return "too many open files";
    case DosError::access_denied: return "access denied";
    case DosError::invalid_handle: return "invalid handle";
    case DosError::memory_trashed: return "memory control blocks destroyed";
    case DosError::insufficient_memory: return "insufficient memory";
    case DosError::invalid_block: return "invalid memory block address";
    case DosError::bad_environment: return "invalid environment";
    case DosError::bad_format: return "invalid format";
    case DosError::invalid_drive: return "invalid drive";
    case DosError::current_directory: return "attempt to remove the current directory";
    case DosError::not_same_device: return "not same device";
    case DosError::no_more_files: return "no more files";
    case DosError::not_ready: return "drive not ready";
    case DosError::write_fault: return "write fault";
    case DosError::read_fault: return "read fault";
    case DosError::general_failure: return "general failure";
    case DosError::sharing_violation: return "sharing violation";
    case DosError::lock_violation: return "lock violation";
    case DosError::disk_full: return "disk full";
    case DosError::file_exists: return "file exists";
  }
  // Reached only by a value that matches no enumerator, such as 12 cast to DosError, which falls
  // past the switch.
  return "unknown DOS error";
}

}  // namespace vx
