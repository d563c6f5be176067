// The checker's program entry, shared by every profile of the checker.
#include <cstdio>
#include <string>
#include <vector>

#include "checker/driver/checker_run.h"
#include "checker/driver/error_report.h"
#include "checker/driver/program_text.h"
#include "config/board_directory.h"
#include "platform/console/console.h"
#include "platform/drive_map.h"
#include "platform/drive_setup.h"
#include "platform/standard_options.h"
#include "platform/started_program.h"

int main(int argc, char** argv) {
  // --help and --version come before everything else, the start screen included.
  if (const vx::StandardOption option = vx::standard_option(argc, argv);
      option != vx::StandardOption::none) {
    return vx::answer_standard_option(option, VX_PROGRAM_NAME, vx::help_text(VX_PROGRAM_NAME));
  }
  // Drives that are mistyped, or a program directory or current directory outside them, end
  // the run before anything is opened: MORVAINE.INI, the store and the log lie in the program
  // directory, VEXTREL.RES in the current directory. Like every error report, with status 0,
  // so that the board's upload test is not turned into a rejection of every upload.
  const auto refuse = [](const std::string& error) {
    std::fprintf(stderr, "%s: %s\n", VX_PROGRAM_NAME, error.c_str());
    return vx::kErrorReportStatus;
  };
  if (const std::string error = vx::drive_map_error(); !error.empty()) return refuse(error);
  // The program directory is the board directory the program was started through.
  const vx::StartedProgram start = vx::locate_started_program(argc > 0 ? argv[0] : nullptr);
  if (const std::string error = vx::program_drive_error(start); !error.empty()) {
    return refuse(error);
  }
  if (const std::string error = vx::working_directory_drive_error(); !error.empty()) {
    return refuse(error);
  }
  // Where no board lives the checker says so before it reads, deletes or shows anything.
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
