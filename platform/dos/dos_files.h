#pragma once
// File services that take a DOS path and give a handle (platform/dos/dos_handles.h): open
// (3Dh), create (3Ch) and create-unique-file (5Ah). Paths go through the drive map; a drive
// mapped to a missing directory is a critical error (platform/dos/critical_error.h) before
// the call fails with not_ready.
//
// NUL, AUX and PRN, with any extension and in any directory, are devices: they open the
// host's null device and never create a file.
//
// Attributes on create: read-only clears the owner's write bit once the file exists (the
// handle stays writable, as under DOS); hidden, system and archive change nothing on the
// host (hidden follows from a leading dot, which a DOS name never has).
//
// Errors: path_not_found (directory missing), file_not_found (open of a missing file),
// access_denied (read-only file opened for writing, a directory, no permission),
// too_many_open_files, invalid_drive, not_ready.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos_error.h"

namespace vx::dos {

enum class OpenAccess : std::uint8_t { read = 0, write = 1, read_write = 2 };

[[nodiscard]] DosError dos_open(std::string_view path, OpenAccess access, std::uint16_t& handle);
// Creates the file, or empties an existing one.
[[nodiscard]] DosError dos_create(std::string_view path, std::uint8_t attributes,
                                  std::uint16_t& handle);
// Creates a new file with a name that DOS makes up in `directory` (which ends in a
// backslash): eight letters and digits, no extension. `full_name` gets directory + name.
// Before DOS 3.0 the service does not exist: invalid_function.
[[nodiscard]] DosError dos_create_unique(std::string_view directory, std::uint8_t attributes,
                                         std::string& full_name, std::uint16_t& handle);

}  // namespace vx::dos
