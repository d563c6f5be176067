#pragma once
// Archiver detection: the search along PATH, the definitions given to the dearchivers found
// at start-up, and the values filled in when a known extension is typed on the Archiver
// Support page.

#include <optional>
#include <string>
#include <string_view>

#include "config/dupe_config.h"

namespace vx::setup {

// Looks for a file by name: first in the directory of the name (the current directory of
// its drive when it has none), then in each directory of PATH in order (entries separated
// by ";", a drive letter in an entry taking effect for that entry; a name with a directory
// is looked for there by its file-name part). The first directory entry of that name wins,
// whatever its attributes. The result is the full DOS path: drive, colon, directory and the
// file-name part, for example C:\UTIL\PKUNZIP.EXE. Nothing is found for a name without a
// file-name part or with wildcards (an empty name included).
std::optional<std::string> find_on_path(std::string_view name);

// Fills config's archiver list and count from the dearchivers found, in the order
// PKUNZIP.EXE, ARJ.EXE, LHA.EXE, RAR.EXE; with none found, definition 1 is PKZIP anyway.
// Only the fields of the detection table are written; the definitions hold the bare program
// names, not the paths found.
void detect_archivers(DupeConfig& config);

// Applies the fill-in values of the known archiver whose extension begins with the first
// three characters of def.extension (ZIP, ARJ, LZH or LHA, RAR; without regard to case).
// Fields the column keeps are left alone; for any other extension nothing changes.
void fill_known_archiver(ArchiverDef& def);

}  // namespace vx::setup
