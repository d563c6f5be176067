#pragma once
// The step that every single file of a run goes through.
//
// check_file decides what the file is and deals with it by the mode:
//   - a name ending in ".ZIP" (modes PATH, ARCHIVE_ONLY, ANY): its members are checked from
//     the central directory by check_zip, whose result is returned; the archive itself gets
//     no signature;
//   - a name with a configured archiver extension (modes PATH, ANY): dearchive_and_check,
//     whose result is returned; in the DOS profile a path that fails fits_command_line
//     (dearchive_command.h) is never dearchived: the log line "Not dearchived, the name
//     cannot go on a command line: PATH" is written and the file goes on as a plain file;
//   - MODE_ARCHIVE_ONLY with any other file: 1, nothing counted;
//   - otherwise the file's signature (CRC-32 and size) is looked up: processed + 1, exes + 1
//     for an executable extension (not in MODE_PATH), dupes (and exe_dupes) + 1 for every
//     stored size equal to the file's, and a signature not found is inserted.
// A file that cannot be read, is empty, or cannot be read to the size measured just before
// (it changed meanwhile) gives the log line "Cannot open", result 1, and nothing counted. A lookup that cannot read the store (count -1) gives the log line
// "Database read access timeout"; the file is counted as processed, compared with nothing
// and not inserted, since a store that cannot be read must not be written blindly.
//
// Screen: the bare name at (file_column, 8) for every third file (when processed, before
// this file, is a multiple of 3), processed at (25,10) when it reaches a multiple of 3,
// dupes at (22,11) at every duplicate.
//
// Result: 0 checked (or passed over as an external archive), 1 nothing counted, -1 .. -4
// from the external dearchiving.
//
// `listed_name` is the file's name as its directory lists it, when the caller has it (a walk
// does); otherwise the directory entry is looked up (and the path's last component stands in
// when there is none). A walk passes it so that checking a directory of n files does not
// search that directory n times.

#include <cstdint>
#include <string_view>

#include "checker/driver/scan_mode.h"
#include "checker/scan/scan_context.h"

namespace vx {

std::int16_t check_file(ScanContext& ctx, std::string_view path, int file_column,
                        ScanMode mode, std::string_view listed_name = {});

}  // namespace vx
