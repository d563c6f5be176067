#pragma once
// Finding a program to start directly on the host: the host profile's dearchivers, which the
// configuration names as the DOS programs were named ("ARJ.EXE") or by a host path.
//   - A name that begins with "/" is a host path: that file.
//   - A name with a drive ("C:\BIN\ARJ.EXE", "C:ARJ.EXE"), a "\" or a "/" further on is a DOS
//     path, resolved through the drive map (platform/drive_map.h), a relative one on the
//     current directory of its drive, names without regard to case.
//   - A bare name ("ARJ.EXE", "unar") is looked for, exactly as written, in each absolute
//     directory of the host's PATH in order, then in the installation's helper directory
//     (the dearchiver adapters, platform/started_program.h), so that a sysop's own program
//     of that name on PATH wins. An empty or relative PATH entry, which a shell takes for
//     the working directory, is passed over, and so is the current directory itself: a
//     program lying in a node's directory, where an upload may have put it, is never
//     started by a bare name.
// Only a regular file (links followed) with an execute permission counts. Nothing is
// opened, created or changed.

#include <optional>
#include <string>
#include <string_view>

namespace vx {

// The host path of the program, or nullopt when none is found; PATH from the environment
// and the running program's helper directory.
std::optional<std::string> find_host_program(std::string_view name);

// The same with PATH's value (nullptr: PATH unset) and the helper directory ("" for none)
// given.
std::optional<std::string> find_host_program(std::string_view name, const char* path_list,
                                             const std::string& helper_directory);

}  // namespace vx
