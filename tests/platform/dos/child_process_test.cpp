/*
 * Starts real child processes and checks what reaches them and how their end is reported in DOS
 * terms. Each test picks a fake program by file name, and the run helper builds the request, sends
 * standard output to a file, waits in run_child and returns the file's text. The text shows what
 * the child saw, such as its arguments, descriptors or environment, while ChildStatus carries the
 * exit code, termination type and timeout flag.
 */
#include "platform/dos/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/fake_child.h"

namespace vx::dos {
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

  // The path is all that make_fake_child receives, so the file name is what selects the behaviour
  // a test wants from the child.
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
    // The program's own path goes in as argument zero, so tests pass just the arguments that
    // follow it.
    args.insert(args.begin(), request.program);
    request.arguments = args;
    request.environment = env;
    std::string out_path = dir + "/out.txt";
    // Truncation matters because a test may call run several times on the same out.txt.
    // Close-on-exec keeps this extra descriptor from reaching the child, which gets the file as
    // descriptor 1.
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

// A child killed by a signal still makes run_child return ok; the signal number lands in
// exit_code, and the type separates outside endings (1) from faults and aborts (2).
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

// These are raw wait statuses: an exit code sits in the high byte, a signal number in the low
// bits. The DOS code puts the termination type high and the code low, so 0x0500 becomes 0x0005,
// and SIGBUS, signal 7 with type 2, becomes 0x0207.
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

// These cases call run_child directly, because the run helper would first create a fake child at
// the path and then expect success.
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

// The limit is 300 ms instead of the helper's usual minute. The expected 0x0109 is type 1 with
// signal 9, SIGKILL. The child prints the process id of a second process, which must die as well.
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
    // The state letter follows the command name, which is in parentheses and may itself contain
    // spaces or a closing one, so the last parenthesis is the reliable mark; two characters on is
    // the state.
    std::size_t close = line.rfind(')');
    alive = !line.empty() && close != std::string::npos && line.substr(close + 2, 1) != "Z";
    if (alive) usleep(10000);
  }
  EXPECT_FALSE(alive);
}

}  // namespace
}  // namespace vx::dos
