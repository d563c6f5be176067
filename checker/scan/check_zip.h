#pragma once
// check_zip: every member of a ZIP archive checked against the database from the archive's
// central directory alone; nothing is extracted and the archive itself gets no signature.
//
// For each member (in central directory order): processed + 1; exes + 1 when the member's
// name has an executable extension (not in MODE_PATH); dupes (and exe_dupes) + 1 for every
// stored size equal to the member's uncompressed size, with the log line
// "Dupe: ARCHIVE -> MEMBER" when LogDupes is set; a member not found is inserted under its
// crc-32 and uncompressed size. An entry of crc 0 and size 0 (a directory, an empty member)
// is counted like any other.
//
// Screen: member names are written at the cursor's column on entry (check_file has written
// "NAME -> " there) on row 8, and processed at (25,10), every ninth member; dupes at (22,11)
// at every duplicate. The cursor goes back to that column on row 8 at the end.
//
// Result: 0 when the central directory was walked (even an empty one), 1 when the archive
// cannot be opened ("Cannot open" in the log) or has no end record ("couldn't find central
// dir" in the log, in MODE_PATH only).

#include <cstdint>
#include <string_view>

#include "checker/driver/scan_mode.h"
#include "checker/scan/scan_context.h"

namespace vx {

std::int16_t check_zip(ScanContext& ctx, std::string_view path, ScanMode mode);

}  // namespace vx
