#pragma once
// The environment as DOS sees it. PATH, TMP and TEMP are given in DOS form: each host
// directory is turned into its DOS path (platform/drive_map.h) and PATH's entries are joined
// with ";"; a host directory outside every mapped drive is left out, and so is a relative
// entry (the host's empty PATH entry, "the working directory", among them). TMP or TEMP
// naming a directory outside every drive is absent from the view. A value that is already
// in DOS form (it holds a drive letter and colon) is passed as it is. COMSPEC in host form
// (beginning with "/": "/usr/local/bin/COMMAND.COM /E:512") has its program turned into DOS
// form and keeps its options ("C:\usr\local\bin\COMMAND.COM /E:512"); a program outside every
// drive leaves COMSPEC out of the view, so that COMMAND.COM is looked for as when COMSPEC is
// missing. Every other variable is passed unchanged. Both programs read PATH, COMSPEC, TMP
// and TEMP only through this view.
// An installed program (platform/started_program.h) finds the installation's helpers, the
// dearchiver adapters, after PATH's own entries: the view of PATH ends with their directory
// in DOS form (when a mapped drive holds it and PATH does not name it already), and holds
// it alone when PATH is unset.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

std::optional<std::string> dos_getenv(std::string_view name);

// The whole environment as NAME=value strings, in the DOS view above.
std::vector<std::string> dos_environment();

}  // namespace vx
