#pragma once
// The checker's own words that do not depend on a run: the program banner and the usage
// text. Both profiles take them from here; the banner names the profile.

#include <string>
#include <string_view>
#include <vector>

namespace vx {

// "Morvaine Duplicate Monitor 1.05 DOS, Copyright (c) 2026 the Vextrel developers" on one
// line, the profile's name after the version; shorter than the 80 columns of a row.
const std::string& program_banner();

// The answer to --help (platform/standard_options.h): the command line in the host's terms,
// the jobs, where the files live, the exit statuses, and the manual page to read. `program`
// is the name the program is installed under (vextrel, vextrel-os2). Lines end in "\n".
std::string help_text(std::string_view program);

// The pieces of the usage text, in the order they are written, each starting with its line
// break ("\r\n..."), the first one holding the banner.
std::vector<std::string> usage_text_pieces();

}  // namespace vx
