#pragma once
// The setup program's answer to --help (platform/standard_options.h).

#include <string>
#include <string_view>

namespace vx::setup {

// The command line, what the program does, where MORVAINE.INI is taken from, the keys of the
// screens in brief, the exit statuses and the manual page. Lines end in "\n".
std::string help_text(std::string_view program);

}  // namespace vx::setup
