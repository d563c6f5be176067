// KELVANTO, the setup program: writes MORVAINE.INI for the checker and hooks the checker
// into the board's upload test.
#include <cstdio>
#include <string>
#include <vector>

#include "config/board_directory.h"
#include "platform/console/console.h"
#include "platform/drive_setup.h"
#include "platform/standard_options.h"
#include "platform/started_program.h"
#include "setup/error_report.h"
#include "setup/setup_main.h"
#include "setup/usage_text.h"

int main(int argc, char** argv) {
  // --help and --version come before everything else, the screen included.
  if (const vx::StandardOption option = vx::standard_option(argc, argv);
      option != vx::StandardOption::none) {
    return vx::answer_standard_option(option, VX_PROGRAM_NAME,
                                      vx::setup::help_text(VX_PROGRAM_NAME));
  }
  // The program directory is the board directory the program was started through, as the
  // checker finds its own. Drives that are mistyped, or a program directory or current
  // directory outside them, would put MORVAINE.INI in another directory: said on the error
  // output before anything is read, then reported as error -6.
  std::string drives = vx::drive_map_error();
  const vx::StartedProgram start = vx::locate_started_program(argc > 0 ? argv[0] : nullptr);
  if (drives.empty()) drives = vx::program_drive_error(start);
  if (drives.empty()) drives = vx::working_directory_drive_error();
  if (!drives.empty()) {
    std::fprintf(stderr, "KELVANTO: %s\n", drives.c_str());
  } else if (start.place != vx::StartPlace::board) {
    // Where no board lives nothing is shown, read or written.
    std::fputs(vx::board_refusal_text(VX_PROGRAM_NAME, start).c_str(), stderr);
    return vx::setup::kExitNoBoard;
  }
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  // The sysop must see every screen the keys act on: a terminal that cannot show them is
  // refused before anything is read.
  std::string refusal;
  std::unique_ptr<vx::Console> con = vx::open_console(vx::ConsoleUse::interactive, &refusal);
  if (con == nullptr) {
    std::fprintf(stderr, "KELVANTO: %s\n", refusal.c_str());
    return drives.empty() ? vx::setup::kExitInputEnded : vx::setup::kErrorDrives & 0xFF;
  }
  const int status =
      drives.empty()
          ? vx::setup::setup_main(*con, arguments, vx::setup::program_directory_of(start.dos))
          : vx::setup::report_error(*con, vx::setup::kErrorDrives, {});
  con->finish();
  return status;
}
