/*
 * Runs a child through run_process_tree and puts its outcome in DOS terms: a start failure goes
 * through from_start_errno, an ending through map_wait_status. host_argument is separate:
 * run_child passes arguments on unchanged, so a caller that wants DOS paths translated must do it
 * beforehand.
 */
#include "platform/child_process.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <sys/wait.h>

#include "platform/drive_map.h"
#include "platform/process_tree.h"

namespace vx {

namespace {

DosError from_start_errno(int e) {
  switch (e) {
    case ENOENT: case ENOTDIR: case ELOOP: case ENAMETOOLONG: return DosError::file_not_found;
    case EACCES: case EPERM: case EISDIR: case ETXTBSY: return DosError::access_denied;
    case ENOEXEC: case ELIBBAD: return DosError::bad_format;
    case E2BIG: return DosError::bad_environment;
    case EMFILE: case ENFILE: return DosError::too_many_open_files;
    case ECHILD: return DosError::general_failure;
    // Also takes errnos with no closer DOS match, such as EAGAIN or ENOMEM.
    default: return DosError::insufficient_memory;
  }
}

}  // namespace

ChildStatus map_wait_status(int wait_status) {
  ChildStatus s;
  if (WIFEXITED(wait_status)) {
    s.exit_code = static_cast<std::uint8_t>(WEXITSTATUS(wait_status) & 0xFF);
    return s;
  }
  if (WIFSIGNALED(wait_status)) {
    int sig = WTERMSIG(wait_status);
    bool stopped_from_outside = sig == SIGINT || sig == SIGTERM || sig == SIGHUP ||
                                sig == SIGQUIT || sig == SIGKILL || sig == SIGPIPE;
    s.termination_type = stopped_from_outside ? 1 : 2;
    s.exit_code = static_cast<std::uint8_t>(sig);
  }
  // A status that is neither an exit nor a signal death comes back as type 0, code 0.
  return s;
}

DosError run_child(const ChildRequest& request, ChildStatus& status) {
  ProcessRun run;
  run.program = request.program;
  run.arguments = request.arguments;
  run.environment = request.environment;
  run.std_fds = request.std_fds;
  run.time_limit_ms = request.time_limit_ms;
  ProcessEnd end;
  // On a failed start `status` keeps whatever the caller had in it.
  if (const int e = run_process_tree(run, end)) return from_start_errno(e);
  status = map_wait_status(end.wait_status);
  // Must follow the mapping, since it overrides it: however the child ended, a timeout gives
  // dos_code() 0x0109.
  if (end.timed_out) {
    status.termination_type = 1;
    status.exit_code = SIGKILL;
    status.timed_out = true;
  }
  return DosError::ok;
}

std::string host_argument(std::string_view argument) {
  bool absolute = argument.size() >= 3 && std::isalpha(static_cast<unsigned char>(argument[0])) &&
                  argument[1] == ':' && (argument[2] == '\\' || argument[2] == '/');
  if (!absolute) return std::string(argument);
  char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(argument[0])));
  std::optional<std::string> root = drive_map().root(drive);
  if (!root) return std::string(argument);
  std::string_view rest = argument;
  bool trailing = false;
  // Stopping at three characters keeps the root's own separator: "C:\WORK\" becomes "C:\WORK", but
  // "C:\" stays whole, which is why its size is tested again below.
  while (rest.size() > 3 && (rest.back() == '\\' || rest.back() == '/')) {
    rest.remove_suffix(1);
    trailing = true;
  }
  std::string host;
  if (to_host(rest, Resolve::for_create, host) != DosError::ok) {
    // A path below a missing directory: the same names, lexically under the drive's root.
    host = *root;
    if (host.empty() || host.back() != '/') host.push_back('/');
    for (char c : rest.substr(3)) host.push_back(c == '\\' ? '/' : c);
  }
  if ((trailing || rest.size() == 3) && (host.empty() || host.back() != '/')) host.push_back('/');
  return host;
}

}  // namespace vx
