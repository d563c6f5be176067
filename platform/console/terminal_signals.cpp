// Signal handlers that give the terminal back before a signal ends the program.
#include "platform/console/terminal_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/host_calls.h"

namespace vx {
namespace {

// What the handlers need, in plain storage that a handler may read at any moment.
struct GiveBack {
  volatile sig_atomic_t armed = 0;
  int fd = -1;
  char bytes[kGiveBackMax] = {};
  std::size_t length = 0;
  bool have_modes = false;
  termios modes{};
};
GiveBack g_give_back;

volatile sig_atomic_t g_resized = 0;
int g_resize_pipe[2] = {-1, -1};

bool g_installed = false;
constexpr int kMaxSignal = 65;
struct sigaction g_previous[kMaxSignal];
bool g_caught[kMaxSignal] = {};

// Signals whose default action ends the process (SIGKILL and SIGSTOP cannot be caught).
bool ends_the_process(int sig) {
  switch (sig) {
    case SIGHUP: case SIGINT: case SIGQUIT: case SIGILL: case SIGTRAP: case SIGABRT:
    case SIGBUS: case SIGFPE: case SIGUSR1: case SIGSEGV: case SIGUSR2: case SIGPIPE:
    case SIGALRM: case SIGTERM: case SIGSTKFLT: case SIGXCPU: case SIGXFSZ: case SIGVTALRM:
    case SIGPROF: case SIGIO: case SIGPWR: case SIGSYS:
      return true;
    default:
      return sig >= SIGRTMIN && sig <= SIGRTMAX;
  }
}

void on_ending_signal(int sig) {
  const int saved_errno = errno;
  HostCalls& h = host();
  if (g_give_back.armed != 0) {
    g_give_back.armed = 0;   // once, even if a second signal comes in the middle
    std::size_t done = 0;
    int tries = 0;
    while (done < g_give_back.length && tries++ < 64) {
      const ssize_t n = h.write(g_give_back.fd, g_give_back.bytes + done,
                                g_give_back.length - done);
      if (n > 0) done += static_cast<std::size_t>(n);
      else if (n < 0 && errno != EINTR && errno != EAGAIN) break;   // a hung-up terminal
    }
    if (g_give_back.have_modes) (void)h.tcsetattr(g_give_back.fd, TCSANOW, &g_give_back.modes);
  }
  // The handler was installed with SA_RESETHAND: the default action is back, and the signal
  // raised again ends the process as it would have without us (a fault signal repeats it when
  // the handler returns).
  (void)h.raise(sig);
  errno = saved_errno;
}

void on_resize(int) {
  const int saved_errno = errno;
  // The byte first, the flag after: a reader that finds the pipe readable always finds the
  // flag set by the time it looks, so it never spins on a byte that tells nothing.
  if (g_resize_pipe[1] >= 0) {
    const char byte = 1;
    (void)host().write(g_resize_pipe[1], &byte, 1);
  }
  g_resized = 1;
  errno = saved_errno;
}

}  // namespace

void install_terminal_signals() {
  if (g_installed) return;
  HostCalls& h = host();
  g_installed = true;
  if (h.pipe2(g_resize_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    g_resize_pipe[0] = g_resize_pipe[1] = -1;
  }
  for (int sig = 1; sig < kMaxSignal; ++sig) {
    g_caught[sig] = false;
    const bool resize = sig == SIGWINCH;
    if (!resize && !ends_the_process(sig)) continue;
    struct sigaction old {};
    if (h.sigaction(sig, nullptr, &old) != 0) continue;
    // Only a default disposition is replaced: an ignored signal stays ignored.
    if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) continue;
    struct sigaction act {};
    sigemptyset(&act.sa_mask);
    if (resize) {
      act.sa_handler = on_resize;
      act.sa_flags = SA_RESTART;   // file calls go on; the wait for keys wakes by the pipe
    } else {
      act.sa_handler = on_ending_signal;
      act.sa_flags = SA_RESETHAND;
    }
    if (h.sigaction(sig, &act, &g_previous[sig]) == 0) g_caught[sig] = true;
  }
}

void arm_terminal_signals(int terminal_fd, std::string_view give_back, const termios* found) {
  g_give_back.armed = 0;
  g_give_back.fd = terminal_fd;
  g_give_back.length = give_back.size() < kGiveBackMax ? give_back.size() : kGiveBackMax;
  std::memcpy(g_give_back.bytes, give_back.data(), g_give_back.length);
  g_give_back.have_modes = found != nullptr;
  if (found != nullptr) g_give_back.modes = *found;
  g_give_back.armed = 1;
}

void disarm_terminal_signals() { g_give_back.armed = 0; }

void remove_terminal_signals() {
  if (!g_installed) return;
  disarm_terminal_signals();
  HostCalls& h = host();
  for (int sig = 1; sig < kMaxSignal; ++sig) {
    if (g_caught[sig]) (void)h.sigaction(sig, &g_previous[sig], nullptr);
    g_caught[sig] = false;
  }
  for (int& fd : g_resize_pipe) {
    if (fd >= 0) (void)h.close(fd);
    fd = -1;
  }
  g_resized = 0;
  g_installed = false;
}

bool take_terminal_resize() {
  if (g_resized == 0) return false;
  g_resized = 0;
  drain_terminal_resize_fd();
  return true;
}

int terminal_resize_fd() { return g_resize_pipe[0]; }

void drain_terminal_resize_fd() {
  if (g_resize_pipe[0] < 0) return;
  char bytes[64];
  while (host().read(g_resize_pipe[0], bytes, sizeof bytes) > 0) {
  }
}

}  // namespace vx
