#pragma once
// The process-wide drive state behind platform/drive_map.h: the map, the current drive and
// every drive's current directory. Internal to platform/.

#include <sys/stat.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_error.h"
#include "platform/drive_map.h"

namespace vx {

struct DriveState {
  DriveMap map;
  std::string map_error;                // why VEXTREL_DRIVES could not be parsed; "" when it could
  char current = 'C';                   // upper-case letter
  std::array<std::string, 26> cwd{};    // "PCB\UPLOAD", "" at the root
};

// Initialised from the environment and the host working directory at first use.
DriveState& drive_state();

// The host working directory; "" when it cannot be read.
std::string host_working_directory();

// A DOS path taken apart: drive letter (upper case) and the folded components, in the case
// they were written.
struct DosPath {
  char drive = 'C';
  std::vector<std::string> components;
  std::string text() const;   // "C:\PCB\UPLOAD", "C:\" for the root
};

// Splits a DOS path into its absolute form (see dos_full_path). Errors: invalid_drive,
// path_not_found (empty path, NUL byte, climbs above the root).
DosError split_dos_path(std::string_view dos_path, DosPath& out);

// Host path of a split path; the errors of to_host. When `entry` is given, the path has at
// least one component and the result is ok, *entry receives the entry's own metadata (lstat:
// a link is not followed) if it exists; `*found` says whether it does (always true for
// Resolve::existing). The drive's root itself is never reported through `entry`.
DosError resolve_host_path(const DosPath& path, Resolve mode, std::string& host_path,
                           struct stat* entry = nullptr, bool* found = nullptr);

// The host directory of a drive without a trailing slash ("" for the host root "/").
std::string host_root_prefix(const std::string& root);

// The host working directory (getcwd through host()), "" when the host cannot say.
std::string host_working_directory();

// ASCII case-insensitive equality, as DOS compares names.
bool same_name_ignoring_case(std::string_view a, std::string_view b);

}  // namespace vx
