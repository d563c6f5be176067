#pragma once
// How the scanner tells file kinds by name: the last characters of the full path, compared
// without regard to case. No dot is required ("XARJ" matches the extension ARJ), and a
// configured entry shorter than three characters never matches.

#include <string_view>

#include "config/dupe_config.h"

namespace vx {

// The path ends in ".ZIP".
bool is_zip_name(std::string_view path);
// The last three characters of `path` equal the first three of `entry`.
bool extension_matches(std::string_view path, std::string_view entry);
// The path matches one of the configured executable extensions.
bool is_exe_name(std::string_view path, const DupeConfig& config);
// The first configured archiver whose extension matches `path`, or nullptr.
const ArchiverDef* archiver_for(std::string_view path, const DupeConfig& config);
// The last component of a DOS path (after the last backslash, slash or drive colon).
std::string_view last_component(std::string_view path);

}  // namespace vx
