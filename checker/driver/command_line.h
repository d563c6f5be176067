#pragma once
// The checker's command line: VEXTREL job-argument [workdir].
//
// The job argument is told by its first two characters, without regard to case, tested in
// the order "-l", "-f", "-d", "-a". "-l" keeps the rest as the list path (a list run in
// MODE_PATH); "-f", "-d" and "-a" each take two characters off and set their mode, one test
// after the other on the shortened text, so the last prefix found wins ("-f-dX" is
// MODE_DIRECTORY on "X"). Anything else is a path (MODE_PATH).
//
// Paths are limited to kProfile.path_max characters. A longer job path, list path or work
// directory is never cut: the parse reports it and the run ends with an error report.

#include <string>
#include <string_view>
#include <vector>

#include "checker/driver/scan_mode.h"

namespace vx {

// Cuts `path` after its last backslash at an index above 0; the backslash stays
// ("C:\PCB\VEXTREL.EXE" -> "C:\PCB\"). Without such a backslash the program directory is the
// current directory: "X:" for a path that begins with a drive ("C:VEXTREL.EXE" -> "C:"),
// otherwise "" (names are then taken relative to the current directory).
std::string strip_to_directory(std::string_view path);

struct JobArgument {
  ScanMode mode = MODE_PATH;
  bool list_run = false;     // "-l": list_path names the list file
  std::string job_path;      // the argument without its option prefixes
  std::string list_path;     // the text after "-l"
};

// The job argument as described above. Never fails.
JobArgument parse_job_argument(std::string_view argument);

// True when a job argument has nothing after its option letter: "-a", "-f", "-d" or "-l"
// alone (also "-f-d", whose last prefix found leaves nothing). The checker shows its usage
// text for it; an empty argument names no job either.
bool job_argument_empty(const JobArgument& job);

// The work directory argument: trailing line feeds, carriage returns and blanks cut, then one
// trailing backslash removed.
std::string work_dir_argument(std::string_view argument);

// True when a path fits the profile's path buffers.
bool path_fits(std::string_view path);

}  // namespace vx
