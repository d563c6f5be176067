#pragma once
// The dearchiver's command line for one archive, built from its ArchiverDef:
//   program    = dearchiver
//   arguments  = dearchivecommand + " " + archive path + " " + dearchiveparms + " " +
//                work directory + "\"
// Empty fields keep their blank, so "x C:\UP\A.ARJ -y C:\~DUP1\" with every field set and
// "  C:\UP\A.ARJ  C:\~DUP1\" with the command word and options empty. Nothing is cut here:
// shell_execute judges the lengths.
//
// The same arguments one by one, for a dearchiver that is started directly as a host
// program (the host profile), where no command line is split: the words of
// dearchivecommand, the archive path whole, the words of dearchiveparms, the work directory
// whole with "\" after it. The two configured fields are the sysop's words, separated by
// blanks and tabs; the two paths are made absolute (on the current directory of their drive)
// and may hold blanks. So "x", "C:\UP\A B.ARJ", "-y", "C:\~DUP1\" for the first example with
// an upload named "A B.ARJ".
//
// The DOS profile's runner splits the line at blanks and tabs and reads "<", ">" and "|" at
// its end as redirections. An archive path holding such a character would change what the
// command line does, so fits_command_line tells whether a path may be put on it at all.

#include <string>
#include <string_view>
#include <vector>

#include "config/dupe_config.h"

namespace vx {

struct DearchiveCommand {
  std::string program;
  std::string arguments;             // the line, as the DOS profile's runner takes it
  std::vector<std::string> words;    // the arguments one by one, paths whole
};

DearchiveCommand dearchive_command(const ArchiverDef& archiver, std::string_view archive_path,
                                   std::string_view work_dir);

// False when the path holds a character that no DOS name can hold and that the command line
// would read as something else: a control character (tab and line feed among them), a
// blank, "<", ">", "|", the double quote, or the wildcards "*" and "?".
bool fits_command_line(std::string_view path);

}  // namespace vx
