#include "platform/process_tree.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <algorithm>
#include <vector>

#include "platform/host_calls.h"
#include "platform/process_children.h"

namespace vx {

namespace {

// What the keeper tells the caller, in one write of a pipe (atomic below PIPE_BUF).
struct Report {
  int start_errno = 0;   // non-zero: the program did not start
  int wait_status = 0;
  int timed_out = 0;
};

long long now_ms() {
  struct timespec t {};
  (void)host().clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void pause_us(long us) {
  struct timespec pause {0, us * 1000};
  (void)host().nanosleep(&pause, nullptr);
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

void set_disposition(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  (void)host().sigaction(sig, &action, nullptr);
}

// Every signal back to its default action: none of the caller's handlers (the terminal's
// give-back among them) runs in the keeper or the program.
void default_dispositions() {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) set_disposition(sig, SIG_DFL);
  }
}

// In the program's process: a session of its own, the three standard descriptors in place,
// nothing else open, default signal dispositions, then the program. A failed execve (or
// set-up) is reported through `report` as its errno; this never returns.
[[noreturn]] void become_program(const std::array<int, 3>& fds, int report, const char* program,
                                 char* const argv[], char* const envp[]) {
  HostCalls& h = host();
  (void)h.setsid();
  (void)h.prctl(PR_SET_PDEATHSIG, SIGKILL);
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
  default_dispositions();
  h.execve(program, argv, envp);
  int e = errno;
  (void)h.write(report, &e, sizeof e);
  h._exit(127);
  std::abort();   // only a broken host table returns from _exit
}

// Kills and reaps every child of the keeper until it has none. The program's own wait
// status is kept in `program_status` when it is reaped here.
//
// While the keeper has any descendant, one of them is its child and is listed; so the rounds
// end when no child is left. Two things end them early, rather than wait for ever: children
// that all refuse the kill (EPERM: a set-user-ID program of another user, which this user
// can no longer stop), and a process table that lists no child while one is there (it could
// not be read).
void clear_tree(pid_t self, pid_t program, bool& program_reaped, int& program_status) {
  HostCalls& h = host();
  for (;;) {
    // Reaped first: after a program that left nothing behind, no table is read at all.
    int status = 0;
    pid_t r;
    bool reaped = false;
    while ((r = h.waitpid(-1, &status, WNOHANG)) > 0) {
      reaped = true;
      if (r == program && !program_reaped) {
        program_reaped = true;
        program_status = status;
      }
    }
    if (r < 0 && errno == ECHILD) return;
    const std::vector<pid_t> children = child_processes(self);
    bool stoppable = false;
    for (pid_t child : children) {
      if (h.kill(child, SIGKILL) == 0 || errno != EPERM) stoppable = true;
    }
    if (!stoppable && !reaped) return;
    // Killed processes end once the kernel runs them again; their orphans arrive then.
    pause_us(1000);
  }
}

[[noreturn]] void finish(int report, const Report& out) {
  (void)host().write(report, &out, sizeof out);
  host()._exit(0);
  std::abort();
}

// The keeper's wake-up: a byte in a pipe from the handler of SIGCHLD (a child ended) and of
// kCallerGone (the caller ended: the parent-death signal), so that the keeper sleeps in poll
// until something happens or the time limit comes.
constexpr int kCallerGone = SIGUSR2;
int g_wake_fd = -1;

void on_wake(int) {
  const int saved = errno;
  const char byte = 1;
  (void)host().write(g_wake_fd, &byte, 1);
  errno = saved;
}

// The keeper's own set-up: a process group of its own, no handler of the caller's, the
// terminal's signals ignored, the wake-up pipe, the subreaper, the parent-death signal. 0,
// or the errno of why no program may be started.
int set_up_keeper(pid_t caller, int wake[2]) {
  HostCalls& h = host();
  (void)h.setpgid(0, 0);
  default_dispositions();
  for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE}) {
    set_disposition(sig, SIG_IGN);
  }
  if (h.pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) return errno;
  g_wake_fd = wake[1];
  for (int sig : {SIGCHLD, kCallerGone}) {
    struct sigaction action {};
    action.sa_handler = on_wake;
    action.sa_flags = SA_RESTART | (sig == SIGCHLD ? SA_NOCLDSTOP : 0);
    (void)h.sigaction(sig, &action, nullptr);
  }
  // Without the subreaper a process that leaves would reach init, and without the process
  // table the keeper could not find its children: either way nothing is started.
  if (h.prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) return errno ? errno : EINVAL;
  if (parent_process(h.getpid()) != caller) return ENOSYS;
  (void)h.prctl(PR_SET_PDEATHSIG, kCallerGone);
  return 0;
}

// Waits until the program ends (true, its status in `status`), or the time limit passes or
// the caller is gone (false). Orphans that end meanwhile are reaped as they go.
bool wait_for_program(pid_t program, pid_t caller, long long deadline, int wake, int& status) {
  HostCalls& h = host();
  for (;;) {
    int s = 0;
    pid_t r;
    while ((r = h.waitpid(-1, &s, WNOHANG)) > 0) {
      if (r == program) {
        status = s;
        return true;
      }
    }
    const long long left = deadline - now_ms();
    if (left <= 0 || h.getppid() != caller) return false;
    // A second at most: the caller's end is also looked for without its signal.
    struct pollfd fd {wake, POLLIN, 0};
    (void)h.poll(&fd, 1, static_cast<int>(std::min(left, 1000LL)));
    char drained[64];
    while (h.read(wake, drained, sizeof drained) > 0) {
    }
  }
}

// The keeper: starts the program, waits for it (or for the time limit, or for the caller to
// go), clears away everything it started, reports and exits.
[[noreturn]] void keep(const ProcessRun& run, const std::array<int, 3>& fds, pid_t caller,
                       int report, char* const argv[], char* const envp[]) {
  HostCalls& h = host();
  Report out;
  int wake[2] = {-1, -1};
  int started[2];
  if ((out.start_errno = set_up_keeper(caller, wake)) != 0) finish(report, out);
  if (h.pipe2(started, O_CLOEXEC) != 0) {
    out.start_errno = errno;
    finish(report, out);
  }
  const long long deadline = now_ms() + run.time_limit_ms;
  const pid_t pid = h.fork();
  if (pid == 0) {
    (void)h.close(started[0]);
    become_program(fds, started[1], run.program.c_str(), argv, envp);
  }
  (void)h.close(started[1]);
  if (pid < 0) {
    out.start_errno = errno;
    finish(report, out);
  }
  int exec_errno = 0;
  ssize_t got;
  do {
    got = h.read(started[0], &exec_errno, sizeof exec_errno);
  } while (got < 0 && errno == EINTR);

  bool reaped = false;
  int status = 0;
  if (got == static_cast<ssize_t>(sizeof exec_errno)) {
    out.start_errno = exec_errno;
  } else {
    reaped = wait_for_program(pid, caller, deadline, wake[0], status);
    if (!reaped) {
      out.timed_out = 1;
      (void)h.kill(pid, SIGKILL);
    }
  }
  clear_tree(h.getpid(), pid, reaped, status);
  out.wait_status = status;
  finish(report, out);
}

// The program's standard descriptors: the caller's, with a missing one made the null device
// (opened once, into `null_fd`), so that the program's 0..2 exist. 0, or EMFILE.
int standard_descriptors(const ProcessRun& run, std::array<int, 3>& fds, int& null_fd) {
  fds = run.std_fds;
  null_fd = -1;
  for (int& fd : fds) {
    if (fd >= 0) continue;
    if (null_fd < 0) null_fd = host().open("/dev/null", O_RDWR, 0);
    if (null_fd < 0) return EMFILE;
    fd = null_fd;
  }
  return 0;
}

// The keeper's report, read to its end; false when it came short (the keeper died first).
bool read_report(int fd, Report& in) {
  std::size_t have = 0;
  while (have < sizeof in) {
    const ssize_t n = host().read(fd, reinterpret_cast<char*>(&in) + have, sizeof in - have);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    have += static_cast<std::size_t>(n);
  }
  return have == sizeof in;
}

}  // namespace

int run_process_tree(const ProcessRun& run, ProcessEnd& end) {
  HostCalls& h = host();
  std::vector<std::string> args = run.arguments;
  if (args.empty()) args.push_back(run.program);
  std::vector<char*> argv = pointers(args);
  std::vector<std::string> env_strings;
  std::vector<char*> envp;
  if (run.environment) {
    env_strings = *run.environment;
    envp = pointers(env_strings);
  }
  char* const* envp_ptr = run.environment ? envp.data() : h.environment();

  std::array<int, 3> fds;
  int null_fd = -1;
  if (const int e = standard_descriptors(run, fds, null_fd)) return e;
  int report[2];
  if (h.pipe2(report, O_CLOEXEC) != 0) {
    const int e = errno;
    if (null_fd >= 0) (void)h.close(null_fd);
    return e;
  }
  const pid_t caller = h.getpid();
  const pid_t keeper = h.fork();
  if (keeper == 0) {
    (void)h.close(report[0]);
    keep(run, fds, caller, report[1], argv.data(), envp_ptr);
  }
  const int fork_errno = errno;
  (void)h.close(report[1]);
  if (null_fd >= 0) (void)h.close(null_fd);
  if (keeper < 0) {
    (void)h.close(report[0]);
    return fork_errno;
  }

  Report in;
  const bool whole = read_report(report[0], in);
  (void)h.close(report[0]);
  int keeper_status = 0;
  while (h.waitpid(keeper, &keeper_status, 0) < 0 && errno == EINTR) {
  }
  if (!whole) return ECHILD;
  if (in.start_errno != 0) return in.start_errno;
  end.wait_status = in.wait_status;
  end.timed_out = in.timed_out != 0;
  return 0;
}

}  // namespace vx
