#pragma once
// The setup program's error report: the failures it cannot work around end here, with a
// title, a cause and a remedy on a cleared screen.
//
//   -1  the default work directory is longer than 59 characters (start-up)
//   -2  a help topic from 31 to 90, which belongs to no page
//   -3  an INI writer failed while saving
//   -4  the PCBTEST.BAT change failed (the batch file is left as it was)
//   -5  MORVAINE.INI holds a Ctrl-Z with more than line ends after it (nothing is saved)
//   -6  VEXTREL_DRIVES cannot be parsed, or the current directory lies outside every drive
//       (start-up, before anything is read; the error output names the entry or directory)
//   -8  MORVAINE.INI cannot be opened for reading after it was written

#include <string>

#include "platform/console/console.h"
#include "setup/setup_state.h"

namespace vx::setup {

inline constexpr int kErrorDrives = -6;

// The message of an error number (its title, cause and remedy), as written after the
// "Execution Error" line.
std::string error_message(int number, const SetupState& state);

// Clears the screen (white on black), writes "\r\nExecution Error: %d\r\n", the message and
// "\r\n\n", shows the cursor and returns the exit status: the number's low 8 bits (-1 gives
// 255, -3 gives 253, -4 gives 252, -5 gives 251, -6 gives 250, -8 gives 248). The caller ends
// the program with it; every file of the program is closed by then, as files are closed by
// the scopes that opened them.
int report_error(Console& con, int number, const SetupState& state);

}  // namespace vx::setup
