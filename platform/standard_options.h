#pragma once
// The two options that every program of the system answers as a Unix program does: "--help"
// and "--version", each only when it is the program's one and only argument.
//
// They are answered first, before anything else happens: no configuration is read, no file
// is opened, created or removed, the drive map is not consulted and the screen is never
// touched. The answer goes to standard output and the program ends with status 0 (1 when
// standard output cannot take the whole text). Any other command line, "--help" among other
// arguments included, is the program's own business: the checker, for one, takes "--help"
// after a job argument as its work directory, as it takes any other text there.

#include <string>
#include <string_view>

namespace vx {

// The copyright notice of this system, shown by the checker's banner and by --version.
inline constexpr std::string_view kCopyrightNotice = "Copyright (c) 2026 the Vextrel developers";

enum class StandardOption { none, help, version };

// Which of the two options the command line is (argv[0] is the program, as main receives it).
StandardOption standard_option(int argc, const char* const* argv);

// The version text: "PROGRAM (Vextrel) VERSION", the copyright notice and a pointer to the
// manual page, each line ended by a line feed. VERSION is the project's own version.
std::string version_text(std::string_view program);

// The project's version, e.g. "1.05".
std::string_view project_version();

// Writes the answer to `option` (not none) on standard output: `help` for --help,
// version_text(program) for --version. Returns the exit status: 0, or 1 when the text could
// not be written whole.
int answer_standard_option(StandardOption option, std::string_view program, std::string_view help);

}  // namespace vx
