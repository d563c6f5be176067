#include <string>

#include "checker/runner/program_search.h"
#include "checker/runner/run_program.h"
#include "checker/scan/shell_execute.h"
#include "platform/dos/dos_machine.h"

namespace vx {
namespace {

bool find_program(std::string_view program) {
  std::string path(program);
  return runner::resolve_program(path) > 0;
}

std::uint16_t run_swapped(const DearchiveCommand& command) {
  // Every swap method, and always swapped: no free block is ever that large.
  return run_program(command.program, command.arguments, 7, 0xFFFF, nullptr);
}

bool ended_by_time_limit() { return dos::machine().child_timed_out(); }

}  // namespace

const ShellLauncher& runner_launcher() {
  static const ShellLauncher launcher{find_program, run_swapped, ended_by_time_limit};
  return launcher;
}

}  // namespace vx
