#pragma once
// Where a program of the system was started through, and whether a board can live there.
//
// DOS passes a program its own full path as argument 0, and the system keeps its files beside
// that path, in the program directory. On this host one installed program serves several
// boards: each board directory holds a link to it (/srv/bbs/VEXTREL/VEXTREL ->
// /usr/bin/vextrel), and the program directory is the directory that holds the name the
// program was started through, never the one the links lead to:
//   - argument 0 holding a "/" (absolute, or relative to the working directory): that path,
//     its last component (the link) not followed, so that of a link to a link the first
//     link counts;
//   - a bare name: the first PATH entry that holds the name for the running program, as the
//     shell found it (an empty or relative entry is taken from the working directory);
//   - argument 0 that names no file that is the running program (whoever starts a program
//     may pass any text there): the running program's own file, its links followed.
// The installation's own directory is the directory of the running program's file when that
// file is an installed one: the directory of the installation's helpers lies beside it at the
// relative path the build gives (from bin/ to lib/vextrel/). No board lives there, so a
// program started through it (by its full path, from inside it, or by a bare name found there
// along PATH) is told so; and a board directory needs a DOS form, so one that no mapped drive
// holds is told so too. Nothing here creates, opens or changes a file.

#include <string>

namespace vx {

enum class StartPlace {
  board,          // a board directory: `dos` is the program's DOS path
  installation,   // the installation's own directory
  off_drives,     // a directory that no mapped drive holds
};

struct StartedProgram {
  StartPlace place = StartPlace::board;
  std::string started;     // absolute host path the program was started through ("." and ".."
                           // folded); the running file itself when argument 0 names no such path
  std::string directory;   // the directory of `started`: the program directory in host form
  std::string dos;         // DOS form of `started` (board only), as DOS passes argument 0
  std::string installed;   // host path of the running program's file, links followed ("" when
                           // the host cannot say)
};

// The rules above for the running program (/proc/self/exe). `argument0` may be null.
StartedProgram locate_started_program(const char* argument0);

// The same for a given running file (a host path, links already followed): tests put a
// file of their own there.
StartedProgram locate_started_program(const char* argument0, const std::string& running_file);

// The host directory of the installation's helpers (the dearchiver adapters) beside an
// installed program file; "" when `installed` is empty or no such directory exists.
std::string helper_directory(const std::string& installed);

// The helper directory of the running program ("" when it is not an installed one). Looked up
// once per process.
const std::string& running_helper_directory();

}  // namespace vx
