#pragma once
// shell_execute: runs an external program (a dearchiver) under a one-line banner, with the
// checker's screen saved before and put back after, so the progress screen survives whatever
// the program writes.
//
// While the program runs, row 1 holds the banner "Vextrel 1.05 Shell - Executing PROGRAM"
// (just "Vextrel 1.05 Shell" when that would be longer than 78 characters), black on light
// grey and centred at column (80 - length) / 2; rows 2 to 25 are cleared light grey on black
// for the program's own output, and the console hands the terminal over to it
// (Console::release_for_child) until it ends. Afterwards the whole screen and the cursor are
// as before, the window is the full screen, and the colours are white on black.
//
// Result (signed 16-bit):
//   -1  the program is not found in the current directory or along PATH (nothing shown)
//   -2  the program name is longer than 58 characters or the arguments longer than 194
//       (nothing shown)
//   otherwise what the launcher's run gives: 0 when the program ran and ended with exit
//   code 0, a positive runner result (checker/runner/run_program.h) when it could not be
//   run, ended with another code, or was stopped at the time limit.
//
// The launcher is the seam to the program runner, so that tests can stand in for it.

#include <cstdint>
#include <string_view>

#include "platform/console/console.h"

namespace vx {

inline constexpr std::size_t kShellProgramMax = 58;
inline constexpr std::size_t kShellArgumentsMax = 194;

struct ShellLauncher {
  // True when the program can be found as the DOS command line finds it.
  bool (*find)(std::string_view program);
  // Runs it with the arguments as its command tail; the runner's 16-bit result.
  std::uint16_t (*run)(std::string_view program, std::string_view arguments);
  // True when the time limit ended the last run (its result is then 0109h); nullptr: a
  // launcher whose runs have no limit.
  bool (*timed_out)() = nullptr;
};

std::int16_t shell_execute(Console& con, std::string_view program, std::string_view arguments,
                           const ShellLauncher& launcher);

// The banner shown while `program` runs.
std::string shell_banner(std::string_view program);

// The DOS profile's launcher: the runner's program search along PATH, and run_program with
// every swap method (7), the checker always swapped out (0xFFFF paragraphs needed) and the
// checker's own environment; the DOS machine tells whether the time limit ended a run. Only
// the DOS profile has it.
const ShellLauncher& runner_launcher();

}  // namespace vx
