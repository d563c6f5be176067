#pragma once
// Turns the errno of a failed host call into the DOS error that the same failure gives
// under DOS. Internal to platform/.

#include "platform/dos_error.h"

namespace vx {

// `missing` is what ENOENT means for the caller: file_not_found when the last component is
// looked up, path_not_found when a directory is.
DosError dos_error_from_errno(int error_number, DosError missing = DosError::file_not_found);

}  // namespace vx
