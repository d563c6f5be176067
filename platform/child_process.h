#pragma once
// A child program run as a host process, with DOS's view of how it ended, through
// run_process_tree (platform/process_tree.h): the DOS machine stand-in's load-and-execute
// (platform/dos/program_exec.h) and the host profile's direct start of a dearchiver run
// their children through here. The child gets exactly three
// descriptors, its standard input, output and error, taken from the caller's standard
// handles: every other descriptor of the caller (the checker's database, its log) is closed
// in the child before the program starts, whatever its close-on-exec flag says. It runs in a
// session of its own without a controlling terminal. When it ends, or when it runs past the
// time limit, everything it started is killed, however it left: when run_child returns no
// process of the child's is alive.
//
// Termination, as DOS's get-return-code reports it (type in the high byte, code in the low):
//   exit(n)                                   type 0 (normal),         code n & 0xFF
//   killed by SIGINT, SIGTERM, SIGHUP,
//     SIGQUIT, SIGKILL or SIGPIPE             type 1 (Ctrl-C/Break),   code = signal number
//   killed after the time limit               type 1 (Ctrl-C/Break),   code 9 (SIGKILL)
//   killed by any other signal (SIGSEGV,
//     SIGABRT, SIGXFSZ, ...)                  type 2 (critical error), code = signal number
// Type 3 (stayed resident) never comes from a host process.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_error.h"

namespace vx {

struct ChildRequest {
  std::string program;                   // host path of the executable
  std::vector<std::string> arguments;    // argv, argument 0 included
  std::optional<std::vector<std::string>> environment;   // nullopt: the host environment
  std::array<int, 3> std_fds{0, 1, 2};   // host descriptors for 0, 1, 2; -1 = /dev/null
  int time_limit_ms = 300000;
};

struct ChildStatus {
  std::uint8_t termination_type = 0;     // 0 normal, 1 Ctrl-C, 2 critical error, 3 resident
  std::uint8_t exit_code = 0;
  bool timed_out = false;
  std::uint16_t dos_code() const {
    return static_cast<std::uint16_t>((termination_type << 8) | exit_code);
  }
};

// Runs the child and waits for it. ok with `status` filled when it ran; otherwise the reason
// it could not start: file_not_found (no such program), access_denied (not executable, a
// directory), bad_format (not a program the host can load), bad_environment (arguments or
// environment too large), too_many_open_files (no pipe or null device), insufficient_memory
// (no process could be made, or the host cannot keep the child's processes within reach),
// general_failure (the process that watches the child ended without a report).
[[nodiscard]] DosError run_child(const ChildRequest& request, ChildStatus& status);

// The termination of a wait status (as waitpid gives it), by the table above.
ChildStatus map_wait_status(int wait_status);

// One argument for a child through the path bridge: an absolute DOS path on a mapped drive
// ("C:\WORK\X.ARJ", "D:/IN") becomes its host path, a trailing separator kept as "/" (a path
// below a directory that does not exist is mapped by its names under the drive's root);
// every other argument is handed over as written.
std::string host_argument(std::string_view argument);

}  // namespace vx
