#include "platform/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_calls.h"
#include "tests/support/fake_child.h"
#include "tests/support/process_probe.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

class ChildProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vx-child-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string role(const std::string& name) {
    std::string path = dir + "/" + name;
    EXPECT_TRUE(vx::testing::make_fake_child(path));
    return path;
  }

  // Runs a role with its standard output in a file and returns what it wrote.
  std::string run(const std::string& name, std::vector<std::string> args, ChildStatus& status,
                  std::optional<std::vector<std::string>> env = std::nullopt,
                  int stdin_fd = 0, int time_limit_ms = 60000) {
    ChildRequest request;
    request.program = role(name);
    args.insert(args.begin(), request.program);
    request.arguments = args;
    request.environment = env;
    std::string out_path = dir + "/out.txt";
    int out = ::open(out_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    request.std_fds = {stdin_fd, out, 2};
    request.time_limit_ms = time_limit_ms;
    EXPECT_EQ(run_child(request, status), DosError::ok);
    ::close(out);
    std::ifstream in(out_path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  std::string dir;
};

TEST_F(ChildProcessTest, ArgumentsArriveOneByOneWithoutAShell) {
  ChildStatus status;
  std::string out = run("echoargs.exe", {"-&", "x.arj", "$HOME", "a;b", "*"}, status);
  EXPECT_EQ(out, "[-&]\n[x.arj]\n[$HOME]\n[a;b]\n[*]\n");
  EXPECT_EQ(status.dos_code(), 0);
}

TEST_F(ChildProcessTest, ChildSeesOnlyTheThreeStandardDescriptors) {
  // Descriptors that would survive an exec on their own: no close-on-exec flag.
  std::string db = dir + "/DUPE.IDX";
  int a = ::open(db.c_str(), O_RDWR | O_CREAT, 0644);
  int b = ::dup(a);
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  ChildStatus status;
  std::string out = run("listfds.exe", {}, status);
  EXPECT_EQ(out, "0\n1\n2\n");
  for (int fd : {a, b, p[0], p[1]}) ::close(fd);
}

TEST_F(ChildProcessTest, ExitStatusBecomesTheDosExitCode) {
  const int codes[] = {0, 1, 7, 255};
  for (int code : codes) {
    ChildStatus status;
    run("exitcode.exe", {std::to_string(code)}, status);
    EXPECT_EQ(status.termination_type, 0) << code;
    EXPECT_EQ(status.exit_code, code);
  }
}

TEST_F(ChildProcessTest, SignalsBecomeTerminationTypes) {
  struct Case {
    int signal;
    std::uint8_t type;
  };
  const Case cases[] = {{SIGTERM, 1}, {SIGINT, 1}, {SIGKILL, 1}, {SIGSEGV, 2}, {SIGABRT, 2}};
  for (const Case& c : cases) {
    ChildStatus status;
    run("raise.exe", {std::to_string(c.signal)}, status);
    EXPECT_EQ(status.termination_type, c.type) << c.signal;
    EXPECT_EQ(status.exit_code, c.signal);
  }
}

TEST(MapWaitStatus, FollowsTheTable) {
  struct Case {
    int wait_status;
    std::uint16_t dos_code;
  };
  const Case cases[] = {
      {0x0000, 0x0000}, {0x0500, 0x0005}, {0xFF00, 0x00FF},   // exit(0), exit(5), exit(255)
      {SIGHUP, 0x0101}, {SIGPIPE, 0x010D}, {SIGQUIT, 0x0103},
      {SIGBUS, 0x0207}, {SIGXFSZ, 0x0219}, {SIGFPE, 0x0208},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(map_wait_status(c.wait_status).dos_code(), c.dos_code) << c.wait_status;
  }
}

TEST_F(ChildProcessTest, GivenEnvironmentIsTheWholeEnvironment) {
  ChildStatus status;
  std::string out = run("showenv.exe", {}, status,
                        std::vector<std::string>{"PATH=C:\\BIN", "VX_ONE=1"});
  EXPECT_EQ(out, "PATH=C:\\BIN\nVX_ONE=1\n");
}

TEST_F(ChildProcessTest, WithoutAnEnvironmentTheChildInheritsTheHostOne) {
  setenv("VX_INHERITED_MARK", "seen", 1);
  ChildStatus status;
  std::string out = run("showenv.exe", {}, status);
  unsetenv("VX_INHERITED_MARK");
  EXPECT_NE(out.find("VX_INHERITED_MARK=seen\n"), std::string::npos);
}

TEST_F(ChildProcessTest, StandardInputComesFromTheGivenDescriptor) {
  std::string in_path = dir + "/in.txt";
  std::ofstream(in_path) << "line one\nline two\n";
  int in = ::open(in_path.c_str(), O_RDONLY | O_CLOEXEC);
  ChildStatus status;
  std::string out = run("cat.exe", {}, status, std::nullopt, in);
  ::close(in);
  EXPECT_EQ(out, "line one\nline two\n");
}

TEST_F(ChildProcessTest, ProgramsThatCannotStartGiveDosErrors) {
  std::string plain = dir + "/PLAIN.EXE";
  std::ofstream(plain) << "just text";
  std::string garbage = dir + "/GARBAGE.EXE";
  std::ofstream(garbage) << std::string("\x7f\x01\x02\x03 not a program", 20);
  ::chmod(garbage.c_str(), 0755);
  struct Case {
    std::string program;
    DosError expected;
  };
  const Case cases[] = {
      {dir + "/MISSING.EXE", DosError::file_not_found},
      {plain, DosError::access_denied},     // not executable
      {dir, DosError::access_denied},       // a directory
      {garbage, DosError::bad_format},
  };
  for (const Case& c : cases) {
    ChildRequest request;
    request.program = c.program;
    ChildStatus status;
    EXPECT_EQ(run_child(request, status), c.expected) << c.program;
  }
}

TEST_F(ChildProcessTest, ChildPastTheTimeLimitLosesItsWholeGroup) {
  ChildStatus status;
  std::string out = run("sleeper.exe", {}, status, std::nullopt, 0, 300);
  EXPECT_TRUE(status.timed_out);
  EXPECT_EQ(status.dos_code(), 0x0109);
  ASSERT_FALSE(out.empty());
  pid_t other = std::stoi(out);
  // The second process of the group is gone too (at most a zombie left for init to reap).
  bool alive = true;
  for (int i = 0; i < 200 && alive; ++i) {
    std::ifstream stat("/proc/" + std::to_string(other) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::size_t close = line.rfind(')');
    alive = !line.empty() && close != std::string::npos && line.substr(close + 2, 1) != "Z";
    if (alive) usleep(10000);
  }
  EXPECT_FALSE(alive);
}

// True when the process "PID START" (as the fake child writes it) no longer runs.
bool gone(const std::string& identity) {
  std::istringstream fields(identity);
  std::string pid, start;
  fields >> pid >> start;
  return vx::test::process_gone(pid, start);
}

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

// A child that leaves a daemon behind (a double fork through a session of its own) ends
// normally; by the time run_child returns the daemon is dead too, and never writes again.
TEST_F(ChildProcessTest, ADaemonThatAChildLeavesBehindIsKilledWhenTheChildEnds) {
  ChildStatus status;
  const std::string file = dir + "/daemon.out";
  std::string out = run("daemon.exe", {file}, status);
  EXPECT_EQ(status.dos_code(), 0);
  EXPECT_FALSE(status.timed_out);
  ASSERT_FALSE(first_line(out).empty());
  EXPECT_TRUE(gone(first_line(out))) << out;
}

TEST_F(ChildProcessTest, ADaemonOfAChildPastTheTimeLimitIsKilledWithIt) {
  ChildStatus status;
  std::string out = run("hangdaemon.exe", {dir + "/daemon.out"}, status, std::nullopt, 0, 300);
  EXPECT_TRUE(status.timed_out);
  EXPECT_EQ(status.dos_code(), 0x0109);
  ASSERT_FALSE(first_line(out).empty());
  EXPECT_TRUE(gone(first_line(out))) << out;
}

// Run from a process whose controlling terminal is a pseudo-terminal, the child can neither
// open /dev/tty nor share the caller's session.
TEST_F(ChildProcessTest, TheChildHasNoControllingTerminal) {
  const std::string program = role("ttycheck.exe");
  const std::string out_path = dir + "/tty.txt";
  pid_t caller = fork();
  if (caller == 0) {
    setsid();
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) _exit(2);
    // A session leader opening a terminal without O_NOCTTY takes it as its controlling one.
    int slave = ::open(ptsname(master), O_RDWR);
    if (slave < 0 || ::open("/dev/tty", O_RDWR) < 0) _exit(3);
    int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ChildRequest request;
    request.program = program;
    request.std_fds = {slave, out, slave};
    ChildStatus status;
    _exit(run_child(request, status) == DosError::ok && status.dos_code() == 0 ? 0 : 4);
  }
  int wait_status = 0;
  ASSERT_EQ(waitpid(caller, &wait_status, 0), caller);
  ASSERT_TRUE(WIFEXITED(wait_status));
  ASSERT_EQ(WEXITSTATUS(wait_status), 0);
  std::ifstream in(out_path);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
            "no tty\nsession leader\n");
}

// A host that cannot hand the child's orphans to the keeper, or whose process table cannot be
// read, would let them get away: the child is never started.
class NoSubreaper : public ForwardingHostCalls {
 public:
  NoSubreaper() : ForwardingHostCalls(posix_host()) {}
  int prctl(int option, unsigned long argument) override {
    if (option == PR_SET_CHILD_SUBREAPER) {
      errno = EINVAL;
      return -1;
    }
    return inner().prctl(option, argument);
  }
};

class NoProcessTable : public ForwardingHostCalls {
 public:
  NoProcessTable() : ForwardingHostCalls(posix_host()) {}
  int open(const char* path, int flags, mode_t mode) override {
    if (std::string_view(path).starts_with("/proc/")) {
      errno = ENOENT;
      return -1;
    }
    return inner().open(path, flags, mode);
  }
};

TEST_F(ChildProcessTest, WithoutAWayToFindItsProcessesNothingIsStarted) {
  NoSubreaper no_subreaper;
  NoProcessTable no_table;
  for (HostCalls* calls : std::initializer_list<HostCalls*>{&no_subreaper, &no_table}) {
    ChildRequest request;
    request.program = role("echoargs.exe");
    request.arguments = {request.program, "ran"};
    const std::string out_path = dir + "/out.txt";
    int out = ::open(out_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    request.std_fds = {0, out, 2};
    ChildStatus status;
    {
      HostCallsScope scope(*calls);
      EXPECT_EQ(run_child(request, status), DosError::insufficient_memory);
    }
    ::close(out);
    EXPECT_EQ(fs::file_size(out_path), 0u);
  }
}

// The caller killed while its child runs: what the child started must not live on.
TEST_F(ChildProcessTest, WhenTheCallerIsKilledEverythingItsChildStartedEnds) {
  const std::string program = role("hangdaemon.exe");
  const std::string out_path = dir + "/caller.txt";
  pid_t caller = fork();
  if (caller == 0) {
    int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ChildRequest request;
    request.program = program;
    request.arguments = {program, dir + "/daemon.out"};
    request.std_fds = {0, out, 2};
    ChildStatus status;
    (void)run_child(request, status);
    _exit(0);
  }
  std::string line;
  for (int i = 0; i < 3000 && line.empty(); ++i) {
    std::ifstream in(out_path);
    std::getline(in, line);
    if (line.empty()) usleep(10000);
  }
  kill(caller, SIGKILL);
  waitpid(caller, nullptr, 0);
  ASSERT_FALSE(line.empty());
  // The daemon's keeper notices that its caller is gone at its next look, within
  // milliseconds; a minute is only the bound of a test that would otherwise hang.
  bool ended = gone(line);
  for (int i = 0; i < 6000 && !ended; ++i) {
    usleep(10000);
    ended = gone(line);
  }
  EXPECT_TRUE(ended) << line;
}

}  // namespace
}  // namespace vx
