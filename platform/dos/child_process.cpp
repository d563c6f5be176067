#include "platform/dos/child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/host_calls.h"

extern char** environ;

namespace vx::dos {

namespace {

DosError from_exec_errno(int e) {
  switch (e) {
    case ENOENT: case ENOTDIR: case ELOOP: case ENAMETOOLONG: return DosError::file_not_found;
    case EACCES: case EPERM: case EISDIR: case ETXTBSY: return DosError::access_denied;
    case ENOEXEC: case ELIBBAD: return DosError::bad_format;
    case E2BIG: return DosError::bad_environment;
    default: return DosError::insufficient_memory;
  }
}

long long now_ms() {
  struct timespec t {};
  (void)host().clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// In the forked child: puts the three standard descriptors in place, closes everything else
// and starts the program. Reports a failed execve through `report` and never returns.
[[noreturn]] void become_child(const std::array<int, 3>& fds, int report, const char* program,
                               char* const argv[], char* const envp[]) {
  HostCalls& h = host();
  (void)h.setpgid(0, 0);
  // Copies first, so that moving one descriptor onto 0..2 cannot overwrite another source.
  int copies[3];
  for (int i = 0; i < 3; ++i) copies[i] = h.dup(fds[i]);
  for (int i = 0; i < 3; ++i) {
    if (copies[i] < 0 || h.dup2(copies[i], i) < 0) {
      int e = errno;
      (void)h.write(report, &e, sizeof e);
      h._exit(127);
    }
  }
  // Everything above 2 goes, except the report pipe, which closes itself on exec.
  if (report > 3) (void)h.close_range(3, static_cast<unsigned>(report - 1), 0);
  (void)h.close_range(static_cast<unsigned>(report + 1), ~0U, 0);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig : {SIGPIPE, SIGXFSZ, SIGINT, SIGQUIT, SIGTERM}) (void)h.sigaction(sig, &dfl, nullptr);
  h.execve(program, argv, envp);
  int e = errno;
  (void)h.write(report, &e, sizeof e);
  h._exit(127);
  std::abort();   // only a broken host table returns from _exit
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
  return s;
}

DosError run_child(const ChildRequest& request, ChildStatus& status) {
  HostCalls& h = host();
  std::vector<std::string> args = request.arguments;
  if (args.empty()) args.push_back(request.program);
  std::vector<char*> argv = pointers(args);
  std::vector<std::string> env_strings;
  std::vector<char*> envp;
  if (request.environment) {
    env_strings = *request.environment;
    envp = pointers(env_strings);
  }
  char* const* envp_ptr = request.environment ? envp.data() : environ;

  // A missing standard descriptor becomes the null device, so that the child's 0..2 exist.
  std::array<int, 3> fds = request.std_fds;
  int null_fd = -1;
  for (int& fd : fds) {
    if (fd >= 0) continue;
    if (null_fd < 0) null_fd = h.open("/dev/null", O_RDWR, 0);
    if (null_fd < 0) return DosError::too_many_open_files;
    fd = null_fd;
  }
  int report[2];
  if (h.pipe2(report, O_CLOEXEC) != 0) {
    if (null_fd >= 0) (void)h.close(null_fd);
    return DosError::too_many_open_files;
  }
  pid_t pid = h.fork();
  if (pid == 0) {
    (void)h.close(report[0]);
    become_child(fds, report[1], request.program.c_str(), argv.data(), envp_ptr);
  }
  (void)h.close(report[1]);
  if (null_fd >= 0) (void)h.close(null_fd);
  if (pid < 0) {
    (void)h.close(report[0]);
    return DosError::insufficient_memory;
  }
  (void)h.setpgid(pid, pid);   // also from here, so that the group exists before any kill

  int exec_errno = 0;
  ssize_t got;
  do {
    got = h.read(report[0], &exec_errno, sizeof exec_errno);
  } while (got < 0 && errno == EINTR);
  (void)h.close(report[0]);

  int wait_status = 0;
  if (got == static_cast<ssize_t>(sizeof exec_errno)) {
    while (h.waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
    }
    return from_exec_errno(exec_errno);
  }

  // Wait, polling so that the time limit holds without signals; the pause grows to 20 ms.
  long long deadline = now_ms() + request.time_limit_ms;
  long pause_us = 500;
  bool timed_out = false;
  for (;;) {
    pid_t r = h.waitpid(pid, &wait_status, WNOHANG);
    if (r == pid) break;
    if (r < 0 && errno != EINTR) return DosError::general_failure;
    if (now_ms() >= deadline) {
      (void)h.kill(-pid, SIGKILL);
      while (h.waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
      }
      timed_out = true;
      break;
    }
    struct timespec pause {0, pause_us * 1000};
    (void)h.nanosleep(&pause, nullptr);
    pause_us = std::min(pause_us * 2, 20000L);
  }
  status = map_wait_status(wait_status);
  if (timed_out) {
    status.termination_type = 1;
    status.exit_code = SIGKILL;
    status.timed_out = true;
  }
  return DosError::ok;
}

}  // namespace vx::dos
