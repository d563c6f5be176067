// A signal that ends a program leaves its terminal as the program found it. The program is a
// child with a terminal console on a pseudo-terminal; it raises the signal itself, and the
// test reads the terminal's modes and what reached its screen.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "platform/console/terminal_console.h"

namespace vx {
namespace {

class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
  }
  ~PseudoTerminal() {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  bool ok() const { return master_ >= 0 && slave_ >= 0; }
  int slave() const { return slave_; }
  // Everything the program wrote to its screen so far.
  std::string screen_bytes() {
    std::string all;
    (void)::fcntl(master_, F_SETFL, O_NONBLOCK);
    char buf[4096];
    ssize_t n;
    while ((n = ::read(master_, buf, sizeof buf)) > 0) all.append(buf, static_cast<std::size_t>(n));
    return all;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

bool same_modes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag;
}

// Runs a child that takes over the terminal, then raises `sig`; returns its wait status.
int run_child(PseudoTerminal& pty, int sig, bool ignore_first) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (ignore_first) ::signal(sig, SIG_IGN);
    TerminalConsole con(pty.slave(), pty.slave(), "xterm-256color");
    if (!con.ok()) ::_exit(90);
    con.textmode();
    con.cputs("drawn");
    con.refresh();
    ::raise(sig);
    ::_exit(91);   // only an ignored signal comes back here, with the terminal still held
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

TEST(TerminalSignals, EveryEndingSignalGivesTheTerminalBackAndStillEndsTheProgram) {
  const int signals[] = {SIGHUP, SIGQUIT, SIGINT, SIGTERM, SIGPIPE, SIGUSR1, SIGALRM,
                         SIGXFSZ, SIGABRT, SIGSEGV, SIGRTMIN + 2};
  for (int sig : signals) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.ok());
    termios before{};
    ASSERT_EQ(::tcgetattr(pty.slave(), &before), 0);
    const int status = run_child(pty, sig, false);
    ASSERT_TRUE(WIFSIGNALED(status)) << sig << ": status " << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    termios after{};
    ASSERT_EQ(::tcgetattr(pty.slave(), &after), 0);
    EXPECT_TRUE(same_modes(before, after)) << "signal " << sig << " left the modes changed";
    // xterm's alternate screen was entered, then left, and the cursor shown again.
    const std::string bytes = pty.screen_bytes();
    const std::size_t entered = bytes.find("\x1b[?1049h");
    const std::size_t left = bytes.rfind("\x1b[?1049l");
    const std::size_t drawn = bytes.find("drawn");
    ASSERT_NE(entered, std::string::npos) << sig;
    ASSERT_NE(drawn, std::string::npos) << sig;
    ASSERT_NE(left, std::string::npos) << "signal " << sig << " left the alternate screen on";
    EXPECT_GT(left, drawn) << sig;
    EXPECT_NE(bytes.find("\x1b[?25h", drawn), std::string::npos) << "cursor hidden, " << sig;
  }
}

TEST(TerminalSignals, AnIgnoredSignalStaysIgnored) {
  // nohup's SIGHUP: the program goes on, and ends as it chooses.
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  const int status = run_child(pty, SIGHUP, true);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 91);
}

TEST(TerminalSignals, FinishPutsTheDispositionsBack) {
  PseudoTerminal pty;
  ASSERT_TRUE(pty.ok());
  {
    TerminalConsole con(pty.slave(), pty.slave(), "xterm-256color");
    ASSERT_TRUE(con.ok());
    struct sigaction held {};
    ASSERT_EQ(::sigaction(SIGHUP, nullptr, &held), 0);
    EXPECT_NE(held.sa_handler, SIG_DFL);
    con.finish();
  }
  for (int sig : {SIGHUP, SIGQUIT, SIGTERM, SIGWINCH}) {
    struct sigaction now {};
    ASSERT_EQ(::sigaction(sig, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << sig;
  }
  (void)pty.screen_bytes();
}

}  // namespace
}  // namespace vx
