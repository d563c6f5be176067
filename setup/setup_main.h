#pragma once
// The setup program KELVANTO: start-up (detected archivers and defaults, then MORVAINE.INI
// over them), the menus and pages, and on leaving the main menu the save.

#include <string>
#include <vector>

#include "config/dupe_config.h"
#include "platform/console/console.h"
#include "setup/setup_state.h"

namespace vx::setup {

// Exit status when the key source ends before the sysop leaves the main menu, Ctrl-C or
// Ctrl-Break included (the console ends its input for them, as DOS's break ends a program),
// or when the terminal cannot show the screen: nothing is saved, and the status tells a
// script that the run did not finish.
inline constexpr int kExitInputEnded = 1;

// Exit status when the program was started where no board lives (the installation's own
// directory, or a directory on no mapped drive): said on standard error before the screen is
// touched, nothing read or written.
inline constexpr int kExitNoBoard = 2;

// The program's longest default work directory and MORVAINE.INI path.
inline constexpr std::size_t kWorkMax = CONFIG_WORK_SIZE - 1;
inline constexpr std::size_t kIniPathMax = 59;

// Start-up steps 2 to 8 without the screen: the program directory and default work
// directory, the empty record, ini_path, detection, defaults and load_config. Returns 0, or
// -1 when the default work directory is longer than 59 characters, or -8 when the
// MORVAINE.INI path is longer than 59 characters (no file of that path could be written, so
// the run stops before any edit is made).
// `program_dir` is the board directory the program was started through, in DOS form
// ("C:\SRV\BBS\VEXTREL", "C:\" at a root): the program directory, and without an
// argument MORVAINE.INI in it, as the checker finds its MORVAINE.INI; named "MORVAINE.INI"
// when the program directory is the current directory, as the file always was. Empty: the
// current drive and directory.
int setup_start(const std::vector<std::string>& arguments, DupeConfig& config,
                SetupState& state, std::string_view program_dir = {});

// The menus and pages until Esc on the main menu (0), the end of the key source
// (kExitInputEnded) or an error (a negative number).
int run_screens(Console& con, DupeConfig& config, SetupState& state);

// The whole program; `arguments` are those after the program name, `program_dir` as for
// setup_start. Returns the exit status: 0 after a successful save, kExitInputEnded, or an
// error's status (setup/error_report.h).
int setup_main(Console& con, const std::vector<std::string>& arguments,
               std::string_view program_dir = {});

// The program directory of a program path in DOS form: cut before its last backslash, a
// drive's root keeping it ("C:\BBS\KELVANTO" -> "C:\BBS", "C:\KELVANTO" -> "C:\").
std::string program_directory_of(std::string_view program_path);

}  // namespace vx::setup
