/*
 * Runs child programs through the DOS exec service and checks what they receive and what the
 * machine records about their end. A test places a fake child on the temporary drive, writes a
 * parameter block and command tail into emulated memory, and calls dos_exec, directly or with
 * standard output sent to a file. The remaining tests cover the file services around it: creating
 * unique names, opening, creating and device names. All of them use one machine shared by the
 * process, which the fixture replaces before and after each test.
 */
#include "platform/dos/program_exec.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/dos/critical_error.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_handles.h"
#include "platform/dos/dos_machine.h"
#include "platform/dos/dos_version.h"
#include "platform/drive_map.h"
#include "platform/host_calls.h"
#include "tests/support/fake_child.h"
#include "tests/support/temp_drive.h"

namespace vx::dos {
namespace {

constexpr std::uint16_t kScratch = 0x9000;   // free conventional memory for the EPB and tail

class ProgramExecTest : public vx::test::TempDrive {
 protected:
  // A new machine before and after each test keeps handles, the return code and scratch memory
  // from reaching the next one.
  ProgramExecTest() { reset_machine(MachineSettings{}); }
  ~ProgramExecTest() override { reset_machine(MachineSettings{}); }

  void child(const std::string& dos_name) {
    make_dir("C:\\BIN");
    // A failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(vx::testing::make_fake_child(host_path(dos_name)));
  }

  // Builds an EPB and a command tail in scratch memory; env_segment 0 = inherit.
  FarPtr epb(std::string_view tail, std::uint16_t env_segment = 0) {
    RealMemory& m = machine().memory();
    std::uint32_t t = linear(kScratch, 0x100);
    m.set_byte(t, static_cast<std::uint8_t>(tail.size()));
    for (std::size_t i = 0; i < tail.size(); ++i) {
      m.set_byte(t + 1 + static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(tail[i]));
    }
    m.set_byte(t + 1 + static_cast<std::uint32_t>(tail.size()), '\r');
    std::uint32_t e = linear(kScratch, 0);
    m.set_word(e + kEpbEnvironment, env_segment);
    m.set_far_ptr(e + kEpbTail, FarPtr{0x100, kScratch});
    return FarPtr{0, kScratch};
  }

  // Runs with standard output redirected to C:\OUT.TXT through the handle services, the way
  // the program runner does it, and returns what the child wrote.
  std::string run_to_file(std::string_view program, FarPtr block, DosError expected = DosError::ok) {
    std::uint16_t file = 0, saved = 0;
    EXPECT_EQ(dos_create("C:\\OUT.TXT", 0, file), DosError::ok);
    // Standard output is saved under a second handle before the file takes over handle 1. The
    // file's first handle can then be closed, since handle 1 keeps the file open.
    EXPECT_EQ(dos_dup(1, saved), DosError::ok);
    EXPECT_EQ(dos_force_dup(file, 1), DosError::ok);
    EXPECT_EQ(dos_close(file), DosError::ok);
    EXPECT_EQ(dos_exec(program, block), expected);
    // Handle 1 is restored before the file is read, which also closes the last handle on the file.
    // The checks here do not stop the function, so this happens even when the exec result is not
    // the expected one.
    EXPECT_EQ(dos_force_dup(saved, 1), DosError::ok);
    EXPECT_EQ(dos_close(saved), DosError::ok);
    EXPECT_EQ(host_fd_of(1), 1);
    return read_file("C:\\OUT.TXT");
  }
};

TEST_F(ProgramExecTest, TailIsSplitAtBlanksAndAbsolutePathsAreBridged) {
  make_dir("C:\\WORK");
  write_file("C:\\PCB\\UPLOAD\\NEWFILE.ARJ", "x");
  struct Case {
    std::string tail;
    std::vector<std::string> expected;
  };
  // An absolute path on a mapped drive becomes a host path and keeps its trailing separator; any
  // other word passes unchanged, even one with a path after a switch letter.
  const Case cases[] = {
      {"x -& X.ZIP", {"x", "-&", "X.ZIP"}},
      {"  a\t\tb  ", {"a", "b"}},
      {"e C:\\PCB\\UPLOAD\\NEWFILE.ARJ C:\\WORK\\",
       {"e", root() + "/PCB/UPLOAD/NEWFILE.ARJ", root() + "/WORK/"}},
      {"c:/pcb/upload/newfile.arj", {root() + "/PCB/UPLOAD/NEWFILE.ARJ"}},   // case folded
      {"C:\\NEW\\DIR\\", {root() + "/NEW/DIR/"}},     // below a missing directory
      {"C:\\", {root() + "/"}},
      {"D:REL Q:\\X -oC:\\WORK", {"D:REL", "Q:\\X", "-oC:\\WORK"}},   // not absolute, unmapped
      {"", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tail_arguments(c.tail), c.expected) << c.tail;
  }
}

TEST_F(ProgramExecTest, ChildGetsItsArgumentsAndWritesToTheRedirectedHandle) {
  child("C:\\BIN\\ECHOARGS.EXE");
  write_file("C:\\A.ARJ", "x");
  std::string out = run_to_file("C:\\BIN\\ECHOARGS.EXE", epb("x C:\\A.ARJ -&"));
  // The child prints one argument to a line in brackets. The & arrives as an ordinary character.
  EXPECT_EQ(out, "[x]\n[" + root() + "/A.ARJ]\n[-&]\n");
  EXPECT_EQ(machine().return_code(), 0x0000);
}

TEST_F(ProgramExecTest, ReturnCodeHoldsTypeAndExitCode) {
  child("C:\\BIN\\EXITCODE.EXE");
  child("C:\\BIN\\RAISE.EXE");
  ASSERT_EQ(dos_exec("C:\\BIN\\EXITCODE.EXE", epb("42")), DosError::ok);
  EXPECT_EQ(machine().return_code(), 42);
  ASSERT_EQ(dos_exec("C:\\BIN\\RAISE.EXE", epb("15")), DosError::ok);
  // The high byte is the type of ending and the low byte its code: type 1 with 15 gives 0x010F,
  // while the normal exit above has type 0 and is just 42.
  EXPECT_EQ(machine().return_code(), 0x010F);
}

TEST_F(ProgramExecTest, EnvironmentBlockBecomesTheWholeEnvironment) {
  child("C:\\BIN\\SHOWENV.EXE");
  RealMemory& m = machine().memory();
  // The literal's own terminator follows the last \0, and these two zeros end the list, so the
  // copy must take the full sizeof.
  const char block[] = "COMSPEC=C:\\COMMAND.COM\0VX=1\0";
  m.write(linear(0x9100, 0), std::span<const std::uint8_t>(
                                 reinterpret_cast<const std::uint8_t*>(block), sizeof block));
  EXPECT_EQ(environment_strings(m, 0x9100),
            (std::vector<std::string>{"COMSPEC=C:\\COMMAND.COM", "VX=1"}));
  // The block lies 0x1000 bytes above the scratch segment, clear of the parameter block and tail
  // written there.
  std::string out = run_to_file("C:\\BIN\\SHOWENV.EXE", epb("", 0x9100));
  // The child sees just these two variables, so none of the host's own are added.
  EXPECT_EQ(out, "COMSPEC=C:\\COMMAND.COM\nVX=1\n");
}

TEST_F(ProgramExecTest, MissingProgramAndNotReadyDriveFailBeforeAnyChild) {
  // The error tells a missing directory from a missing file: BIN does not exist yet here, and does
  // for the next call.
  EXPECT_EQ(dos_exec("C:\\BIN\\NONE.EXE", epb("")), DosError::path_not_found);
  make_dir("C:\\BIN");
  EXPECT_EQ(dos_exec("C:\\BIN\\NONE.EXE", epb("")), DosError::file_not_found);
  DriveMap map = drive_map();
  // The drive is mapped, but its host directory does not exist, which counts as a drive that is
  // not ready and so brings in the critical error handler.
  map.map('D', root() + "/not-there");
  use_drive_map(map);
  int asked = 0;
  CriticalErrorScope scope([&](const CriticalErrorInfo& info) {
    ++asked;
    EXPECT_EQ(info.drive, 'D');
    return CriticalAction::fail;
  });
  EXPECT_EQ(dos_exec("D:\\X.EXE", epb("")), DosError::not_ready);
  EXPECT_EQ(asked, 1);
}

TEST_F(ProgramExecTest, CreateUniqueMakesNewNamesInTheDirectory) {
  make_dir("C:\\TMP");
  std::string a, b;
  std::uint16_t ha = 0, hb = 0;
  // The directory may be given with or without its trailing backslash; the names made are the same
  // in form.
  ASSERT_EQ(dos_create_unique("C:\\TMP\\", 0, a, ha), DosError::ok);
  ASSERT_EQ(dos_create_unique("C:\\TMP", 0, b, hb), DosError::ok);
  EXPECT_NE(a, b);
  for (const std::string& name : {a, b}) {
    ASSERT_EQ(name.rfind("C:\\TMP\\", 0), 0u) << name;
    // "C:\TMP\" has seven characters, so the rest is the bare name.
    std::string base = name.substr(7);
    EXPECT_EQ(base.size(), 8u) << name;
    for (char c : base) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c)) || std::isupper(static_cast<unsigned char>(c))) << name;
    EXPECT_TRUE(exists(name));
  }
  std::size_t done = 0;
  const std::uint8_t byte[] = {7};
  // Writing through the handle and reading by name shows that both mean the same file.
  EXPECT_EQ(dos_write(ha, byte, done), DosError::ok);
  EXPECT_EQ(done, 1u);
  EXPECT_EQ(dos_close(ha), DosError::ok);
  EXPECT_EQ(dos_close(hb), DosError::ok);
  EXPECT_EQ(read_file(a), std::string(1, '\x07'));
  std::string c;
  std::uint16_t hc = 0;
  EXPECT_EQ(dos_create_unique("C:\\NOPE\\", 0, c, hc), DosError::path_not_found);
  DosVersion saved = dos_version();
  set_dos_version(DosVersion{2, 11});
  // Creating a unique file is a service of DOS 3.0 and later, so version 2.11 answers that there
  // is no such function.
  EXPECT_EQ(dos_create_unique("C:\\TMP\\", 0, c, hc), DosError::invalid_function);
  set_dos_version(saved);
}

// The clock stands still and the process has the id a test gives it.
class StillProcessHost : public ForwardingHostCalls {
 public:
  explicit StillProcessHost(pid_t pid) : ForwardingHostCalls(posix_host()), pid_(pid) {}
  time_t time() override { return 1700000000; }
  pid_t getpid() override { return pid_; }

 private:
  pid_t pid_;
};

// The bare name that dos_create_unique makes in `directory`, from a child process that sees
// the process id `pid` and a clock that stands still ("" when it failed). Each child starts
// from this process's count of names made, so only the process id tells two children apart.
std::string unique_name_seen_by(pid_t pid, const std::string& directory) {
  int ends[2];
  if (::pipe(ends) != 0) return "";
  const pid_t child = ::fork();
  // The child must leave through _exit on every path; returning would run the rest of the tests a
  // second time in the copied process.
  if (child == 0) {
    ::close(ends[0]);
    // Installed after the fork, so the parent keeps its own clock and process id.
    StillProcessHost still(pid);
    HostCallsScope scope(still);
    std::string name;
    std::uint16_t handle = 0;
    if (dos_create_unique(directory, 0, name, handle) != DosError::ok) ::_exit(1);
    // The directory must end in a backslash, or the name sent back would begin with one.
    name = name.substr(directory.size());
    const auto length = static_cast<ssize_t>(name.size());
    const bool sent = ::write(ends[1], name.data(), name.size()) == length;
    ::_exit(sent ? 0 : 1);
  }
  ::close(ends[1]);
  std::string name;
  char buffer[64];
  // The loop ends when no write end of the pipe is open any more, which is why the parent has
  // closed its own copy first.
  for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
    name.append(buffer, static_cast<std::size_t>(n));
  ::close(ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? name : "";
}

TEST_F(ProgramExecTest, AUniqueNameTellsProcessesApartInTheSameSecond) {
  // Each call gets an empty directory, so a name made earlier cannot stand in the way of the
  // repeat that the second call expects.
  for (const char* dir : {"C:\\A", "C:\\B", "C:\\C"}) make_dir(dir);
  const std::string first = unique_name_seen_by(4242, "C:\\A\\");
  ASSERT_EQ(first.size(), 8u) << first;
  EXPECT_EQ(unique_name_seen_by(4242, "C:\\B\\"), first);   // the same process, clock and count
  const std::string other = unique_name_seen_by(4243, "C:\\C\\");
  ASSERT_EQ(other.size(), 8u) << other;
  EXPECT_NE(other, first);
}

TEST_F(ProgramExecTest, OpenAndCreateFollowDosRules) {
  std::uint16_t h = 0;
  EXPECT_EQ(dos_open("C:\\MISSING.TXT", OpenAccess::read, h), DosError::file_not_found);
  // The read-only attribute does not affect the handle that creates the file; later opens for
  // writing and a second create are refused.
  ASSERT_EQ(dos_create("C:\\RO.TXT", 0x01, h), DosError::ok);   // read-only once it exists
  EXPECT_EQ(dos_close(h), DosError::ok);
  EXPECT_EQ(dos_open("C:\\RO.TXT", OpenAccess::write, h), DosError::access_denied);
  EXPECT_EQ(dos_create("C:\\RO.TXT", 0, h), DosError::access_denied);
  EXPECT_EQ(dos_open("C:\\RO.TXT", OpenAccess::read, h), DosError::ok);
  EXPECT_EQ(dos_close(h), DosError::ok);
  make_dir("C:\\SUB");
  EXPECT_EQ(dos_open("C:\\SUB", OpenAccess::read, h), DosError::access_denied);
  // A device name counts in either case, below a directory and with an extension, and no file is
  // made for it.
  for (const char* device : {"NUL", "C:\\SUB\\nul.txt", "PRN"}) {
    ASSERT_EQ(dos_create(device, 0, h), DosError::ok) << device;
    EXPECT_EQ(dos_close(h), DosError::ok);
  }
  EXPECT_FALSE(exists("C:\\NUL"));
  EXPECT_FALSE(exists("C:\\SUB\\nul.txt"));
}

}  // namespace
}  // namespace vx::dos
