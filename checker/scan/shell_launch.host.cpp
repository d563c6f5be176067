#include <optional>
#include <string>

#include "checker/scan/shell_execute.h"
#include "platform/child_process.h"
#include "platform/child_timeout.h"
#include "platform/host_program.h"

namespace vx {
namespace {

// One dearchiver at a time runs in a checker: what the last run's end was is kept here for
// ended_by_time_limit, as the DOS machine keeps it for the DOS profile.
bool g_last_run_timed_out = false;

bool find_program(std::string_view program) { return find_host_program(program).has_value(); }

std::uint16_t run_directly(const DearchiveCommand& command) {
  g_last_run_timed_out = false;
  const std::optional<std::string> program = find_host_program(command.program);
  if (!program) return 0x0300 | static_cast<std::uint16_t>(DosError::file_not_found);
  ChildRequest request;
  request.program = *program;
  request.arguments.push_back(*program);
  for (const std::string& word : command.words) request.arguments.push_back(host_argument(word));
  // Nothing the dearchiver could ask would be answered by the board's caller: a question
  // meets the end of its input at once instead of waiting for the time limit.
  request.std_fds = {-1, 1, 2};
  request.time_limit_ms = child_timeout_from_environment() * 1000;
  ChildStatus status;
  if (const DosError e = run_child(request, status); e != DosError::ok) {
    return 0x0300 | static_cast<std::uint16_t>(e);
  }
  g_last_run_timed_out = status.timed_out;
  return status.dos_code();
}

bool ended_by_time_limit() { return g_last_run_timed_out; }

}  // namespace

const ShellLauncher& host_launcher() {
  static const ShellLauncher launcher{find_program, run_directly, ended_by_time_limit};
  return launcher;
}

}  // namespace vx
