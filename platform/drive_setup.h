#pragma once
// What a program checks before it opens anything: that the drives are set up so that the
// names it is about to use mean what the sysop meant. A mistyped VEXTREL_DRIVES that was
// skipped in part would send the checker to another MORVAINE.INI, store and log than the
// sysop's (or tell them "MORVAINE.INI is old or missing"); a program or a current directory
// outside every drive has no DOS name, and a name made for it would land somewhere else.
//
// Each check returns "" when all is well, else one line for standard error (without the
// program's name in front and without a line end). docs/drives.md lists the messages.

#include <string>

#include "platform/started_program.h"

namespace vx {

// VEXTREL_DRIVES cannot be parsed (DriveMap::parse, platform/drive_map.h): names the entry
// and the accepted form, or the letter mapped twice.
std::string drive_map_error();

// The program directory the program was started through (platform/started_program.h) lies on
// no mapped drive, so MORVAINE.INI, the store and the log beside it have no DOS name.
std::string program_drive_error(const StartedProgram& start);

// The host working directory lies on no mapped drive, so the current directory has no DOS
// name (and a file named without a directory would land at the root of C:).
std::string working_directory_drive_error();

}  // namespace vx
