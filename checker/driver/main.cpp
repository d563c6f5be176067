// The checker's program entry, shared by every profile of the checker.
#include <cstdio>
#include <string>
#include <vector>

#include "checker/driver/checker_run.h"
#include "checker/driver/error_report.h"
#include "checker/driver/program_text.h"
#include "config/board_directory.h"
#include "platform/console/console.h"
#include "platform/standard_options.h"
#include "platform/started_program.h"

int main(int argc, char** argv) {
  // --help and --version come before everything else, the start screen included.
  if (const vx::StandardOption option = vx::standard_option(argc, argv);
      option != vx::StandardOption::none) {
    return vx::answer_standard_option(option, VX_PROGRAM_NAME, vx::help_text(VX_PROGRAM_NAME));
  }
  // The program directory is the board directory the program was started through; where no
  // board lives the checker says so before it reads, deletes or shows anything.
  const vx::StartedProgram start = vx::locate_started_program(argc > 0 ? argv[0] : nullptr);
  if (start.place != vx::StartPlace::board) {
    std::fputs(vx::board_refusal_text(VX_PROGRAM_NAME, start).c_str(), stderr);
    return vx::kErrorReportStatus;
  }
  // As DOS passes it, argument 0 is the program's full path in DOS form.
  std::vector<std::string> args;
  args.push_back(start.dos);
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  std::unique_ptr<vx::Console> console = vx::open_console();
  const int status = vx::run_checker(args, *console);
  console->finish();
  return status;
}
