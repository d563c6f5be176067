#pragma once
// The checker's own words that do not depend on a run: the program banner and the usage
// text. Both profiles take them from here; the banner names the profile.

#include <string>
#include <string_view>
#include <vector>

namespace vx {

// "Morvaine Duplicate Monitor 1.05 (DOS) ..." on one line; fits the 80-column title bar.
const std::string& program_banner();

// The pieces of the usage text, in the order they are written, each starting with its line
// break ("\r\n..."), the first one holding the banner.
std::vector<std::string> usage_text_pieces();

}  // namespace vx
