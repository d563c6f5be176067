#pragma once
// Host paths in the host profile. The checker works on DOS paths; a board that runs on Linux
// hands it host paths ("/srv/bbs/upload/New File.zip"). In the host profile a path that
// begins with "/" is a host path and is taken in its DOS form, through the mapped drive that
// holds it (platform/drive_map.h: to_dos), so that every log entry, screen and file names it
// as the other profiles would. That holds for the job path, the list path, the work
// directory (the command line's and the configured Work) and each line of a list file.
//
// In the DOS and OS/2 profiles, and for any path that does not begin with "/", the path is
// taken as it is ("/" is then a separator on the current drive, as DOS takes it).

#include <optional>
#include <string>
#include <string_view>

namespace vx {

// The path as the checker takes it; nullopt for a host path that no mapped drive holds.
std::optional<std::string> checker_path(std::string_view given);

}  // namespace vx
