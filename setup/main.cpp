// KELVANTO, the setup program: writes MORVAINE.INI for the checker and hooks the checker
// into the board's upload test.
#include <cstdio>
#include <string>
#include <vector>

#include "config/board_directory.h"
#include "platform/console/console.h"
#include "platform/standard_options.h"
#include "platform/started_program.h"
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
  // checker finds its own; where no board lives nothing is shown, read or written.
  const vx::StartedProgram start = vx::locate_started_program(argc > 0 ? argv[0] : nullptr);
  if (start.place != vx::StartPlace::board) {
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
    return vx::setup::kExitInputEnded;
  }
  const int status =
      vx::setup::setup_main(*con, arguments, vx::setup::program_directory_of(start.dos));
  con->finish();
  return status;
}
