#pragma once
// The board directory: where MORVAINE.INI, the database and the log of one board live, and
// what a program says when it was started where no board lives (platform/started_program.h).
//
// A board directory is any directory that holds links to the installed programs, named as
// the board's batch files call them:
//     mkdir -p /srv/bbs/VEXTREL
//     ln -s /usr/bin/vextrel  /srv/bbs/VEXTREL/VEXTREL
//     ln -s /usr/bin/kelvanto /srv/bbs/VEXTREL/KELVANTO
// Started through /srv/bbs/VEXTREL/VEXTREL (or as VEXTREL with /srv/bbs/VEXTREL on PATH),
// the program keeps that board's files in /srv/bbs/VEXTREL.

#include <string>
#include <string_view>

#include "platform/started_program.h"

namespace vx {

// The text for a program started in the installation's own directory (`start.place` is
// installation; a program directory on no mapped drive is a drive error, platform/
// drive_setup.h): what was found, that nothing was read or written, and the commands that set
// up a board directory, with the installed programs' paths. Lines end in "\n"; the caller
// writes it to standard error. `program` is the name the program is installed under
// (vextrel, kelvanto, ...).
std::string board_refusal_text(std::string_view program, const StartedProgram& start);

}  // namespace vx
