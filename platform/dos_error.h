#pragma once
// Results of the host layer: the DOS error codes that the system's code expects, so that a
// failure reads the same as it would under DOS. Every operation that can fail returns one.

#include <cstdint>
#include <string_view>

namespace vx {

enum class [[nodiscard]] DosError : std::uint8_t {
  ok = 0,
  invalid_function = 1,
  file_not_found = 2,       // the last component of the path does not exist
  path_not_found = 3,       // a directory of the path does not exist, or the path is malformed
                            // or climbs above the root of its drive
  too_many_open_files = 4,
  access_denied = 5,        // read-only file, directory where a file is wanted, name exists,
                            // directory not empty, not a regular file
  invalid_handle = 6,
  memory_trashed = 7,       // the chain of memory control blocks is broken
  insufficient_memory = 8,
  invalid_block = 9,        // a memory block address that is not in the chain
  bad_environment = 10,     // an environment block that is too large or malformed
  bad_format = 11,          // a program file that cannot be loaded
  invalid_drive = 15,       // the drive letter is not mapped
  current_directory = 16,   // attempt to remove the current directory
  not_same_device = 17,     // rename or replace across drives or host file systems
  no_more_files = 18,       // directory search has no (further) entry
  not_ready = 21,           // the drive is mapped to a host directory that is missing
  write_fault = 29,
  read_fault = 30,
  general_failure = 31,
  sharing_violation = 32,   // the open conflicts with another open's sharing mode
  lock_violation = 33,
  disk_full = 39,
  file_exists = 80,         // create-new of a name that exists
};

std::string_view to_string(DosError error);

}  // namespace vx
