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
//   -1  the program is not found (nothing shown)
//   -2  the program name is longer than kProfile.shell_program_max characters or the
//       argument line longer than kProfile.shell_arguments_max (58 and 194 in the DOS
//       profile; nothing shown)
//   otherwise what the launcher's run gives: 0 when the program ran and ended with exit
//   code 0, a positive runner result (checker/runner/run_program.h) when it could not be
//   run, ended with another code, or was stopped at the time limit.
//
// The launcher is the seam to whatever starts the program (the DOS profile's program
// runner, the host profile's direct start), so that tests can stand in for it.

#include <cstdint>
#include <string_view>

#include "checker/scan/dearchive_command.h"
#include "platform/console/console.h"

namespace vx {

struct ShellLauncher {
  // True when the program can be found.
  bool (*find)(std::string_view program);
  // Runs command.program with the command's arguments (the line or the words, as the
  // launcher takes them); the 16-bit result in the runner's classes.
  std::uint16_t (*run)(const DearchiveCommand& command);
  // True when the time limit ended the last run (its result is then 0109h); nullptr: a
  // launcher whose runs have no limit.
  bool (*timed_out)() = nullptr;
};

std::int16_t shell_execute(Console& con, const DearchiveCommand& command,
                           const ShellLauncher& launcher);

// The banner shown while `program` runs.
std::string shell_banner(std::string_view program);

// The DOS profile's launcher: the runner's program search along PATH, and run_program with
// the argument line, every swap method (7), the checker always swapped out (0xFFFF
// paragraphs needed) and the checker's own environment; the DOS machine tells whether the
// time limit ended a run. Only the DOS profile has it.
const ShellLauncher& runner_launcher();

// The host profile's launcher. The program is found as a host program (find_host_program,
// platform/host_program.h) and started directly, with no DOS machine and no swapping
// (run_child, platform/child_process.h): its arguments are the command's words as they are,
// never split, each absolute DOS path among them handed over as its host path; its standard
// input is the null device, its output and errors go where the checker's go; it runs under
// VEXTREL_CHILD_TIMEOUT (platform/child_timeout.h). Results in the runner's classes: exit
// code n gives 00nn; a signal 01nn or 02nn, the time limit 0109h (timed_out then true); a
// program that cannot be started 03nn with the DOS error of why (2 or 3 not found, 5 access
// denied, 8 no process, 10 arguments or environment too large, 11 not a program the host
// can load). Only the host profile has it.
const ShellLauncher& host_launcher();

}  // namespace vx
