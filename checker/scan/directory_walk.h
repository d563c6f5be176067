#pragma once
// scan_directory: every file of a directory through check_file, then, when Recurse is set or
// the mode is MODE_DIRECTORY, every subdirectory the same way, depth first. All files of a
// directory are checked before any of its subdirectories is entered; entries come in the
// order the directory lists them. Subdirectories whose names begin with "." are not entered.
//
// The walk keeps the progress screen current: with an empty label, the "Dir:" row shows the
// directory (at most 60 characters and a backslash) once per directory that holds files and
// names are written from column 11; with a label (the archive whose unpacked files are
// walked), "LABEL -> " is written from column 11 on the "File:" row and names follow it.
//
// Paths are limited to kProfile.path_max characters. A directory or file whose path would be
// longer is passed over with the log line "Path too long: ..." (once for it) and never cut.
//
// Result: 0, or the first negative result of check_file among the files of this directory
// (the rest of this directory and its subdirectories are then left). A negative result in a
// subdirectory ends the walk of that subdirectory only. Results 1 are not passed on. A
// directory that does not exist is walked without effect.

#include <cstdint>
#include <string_view>

#include "checker/driver/scan_mode.h"
#include "checker/scan/scan_context.h"

namespace vx {

std::int16_t scan_directory(ScanContext& ctx, std::string_view directory,
                            std::string_view label, ScanMode mode);

}  // namespace vx
