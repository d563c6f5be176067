#pragma once
// The branch of the file check for archives of a configured external type (ARJ, LZH, ...):
// the file whose extension matched `archiver` is to be unpacked into the work directory and
// the ZIP archives among its files checked.
//
// Result: 0 when the archive was dealt with (or passed over), or the negative codes that end
// a run: -1 dearchiver not found, -2 its name or command line too long, -3 work directory
// not cleared afterwards, -4 work directory not created.
//
// The OS/2 profile has no program runner and passes such archives over (dearchive.os2.cpp).
// The DOS profile does the same until the program runner is wired in (dearchive.dos.cpp).

#include <cstdint>
#include <string_view>

#include "checker/scan/scan_context.h"
#include "config/dupe_config.h"

namespace vx {

std::int16_t dearchive_and_check(ScanContext& ctx, std::string_view archive_path,
                                 const ArchiverDef& archiver);

}  // namespace vx
