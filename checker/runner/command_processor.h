#pragma once
// The command processor (COMSPEC, else COMMAND.COM), found once and kept for the run: batch
// files and a missing program name are run through it.

#include <string>

namespace vx::runner {

// Fills the command processor's path and options unless the path is already known:
// COMSPEC's value, whose options start after the first of ";,=+/\"[]|<> \t" (blanks there
// end the path), or COMMAND.COM in the current directory or along PATH. When nothing is
// found the path stays empty and the next call searches again.
void find_command_processor();

const std::string& command_processor_path();      // full path; empty while none is known
const std::string& command_processor_options();   // "" or the options and one blank

// Forgets what was found (tests, and a COMSPEC that changed).
void reset_command_processor();

}  // namespace vx::runner
