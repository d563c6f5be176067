/*
 * Checks how a program name becomes something that can be run. resolve_program completes the name
 * in place and returns its kind, zero when nothing is found, or an error code. A bare name is
 * tried in the current directory and then along PATH, a name without an extension gets COM, EXE
 * and BAT in turn, and an empty name means the command processor. That one comes from COMSPEC or
 * PATH and is remembered once found, so tests that change COMSPEC after a success must reset it.
 * The last test splits redirection clauses off a command tail.
 */
#include "checker/runner/program_search.h"

#include <string>

#include "checker/runner/command_processor.h"
#include "checker/runner/program_path.h"
#include "checker/runner/redirections.h"
#include "tests/checker/runner/runner_fixture.h"

namespace vx::runner {
namespace {

using ProgramSearchTest = RunnerTest;

TEST_F(ProgramSearchTest, CurrentDirectoryComesBeforePath) {
  write_file("C:\\WORK\\PKUNZIP.COM", "c");
  write_file("C:\\BIN\\PKUNZIP.EXE", "e");
  set("PATH", "C:\\BIN");
  ASSERT_EQ(change_directory("C:\\WORK"), DosError::ok);
  std::string path = "PKUNZIP";
  EXPECT_EQ(resolve_program(path), PROGRAM_FILE);
  EXPECT_EQ(path, "C:\\WORK\\PKUNZIP.COM");
  ASSERT_EQ(change_directory("C:\\"), DosError::ok);
  path = "pkunzip";
  EXPECT_EQ(resolve_program(path), PROGRAM_FILE);
  EXPECT_EQ(path, "C:\\BIN\\pkunzip.EXE");
}

TEST_F(ProgramSearchTest, KindsAndResults) {
  write_file("C:\\BIN\\TOOL.DAT", "d");
  write_file("C:\\BIN\\UNPACK.BAT", "b");
  write_file("C:\\BIN\\BOTH.EXE", "e");
  write_file("C:\\BIN\\BOTH.BAT", "b");
  write_file("C:\\BIN\\LONGNAME.EXE", "e");
  write_file("C:\\ELSEWHERE\\ARJ.EXE", "e");
  make_dir("C:\\BIN\\DIRNAME.EXE");
  set("PATH", "C:\\ELSEWHERE");
  struct Case {
    std::string name;
    int kind;
    std::string path;   // after the call
  };
  // What `path` holds afterwards depends on the outcome: a program that is not found, or a name
  // that cannot be used, leaves the completed path there, while a directory that does not exist
  // leaves it empty. BOTH exists as EXE and BAT, and the EXE wins.
  const Case cases[] = {
      {"C:\\BIN\\TOOL.DAT", PROGRAM_FILE, "C:\\BIN\\TOOL.DAT"},
      {"C:\\BIN\\UNPACK.BAT", PROGRAM_BATCH, "C:\\BIN\\UNPACK.BAT"},
      {"C:\\BIN\\unpack.bat", PROGRAM_BATCH, "C:\\BIN\\unpack.bat"},
      {"C:\\BIN\\UNPACK", PROGRAM_BATCH, "C:\\BIN\\UNPACK.BAT"},
      {"C:\\BIN\\BOTH", PROGRAM_FILE, "C:\\BIN\\BOTH.EXE"},
      {"C:\\BIN\\LONGNAME1.EXE", PROGRAM_FILE, "C:\\BIN\\LONGNAME.EXE"},   // cut to 8
      {"C:\\BIN\\ARJ", 0, "C:\\BIN\\ARJ"},          // a path is never searched along PATH
      {"BIN\\ARJ.EXE", 0, "C:\\BIN\\ARJ.EXE"},
      {"C:\\BIN\\DIRNAME.EXE", 0, "C:\\BIN\\DIRNAME.EXE"},   // a directory is no program
      {"ARJ", PROGRAM_FILE, "C:\\ELSEWHERE\\ARJ.EXE"},
      {"C:\\BIN\\A*.EXE", PATH_BAD_NAME, "C:\\BIN\\A*.EXE"},
      {"C:\\BIN\\.EXE", PATH_BAD_NAME, "C:\\BIN\\.EXE"},
      {"C:\\BIN\\", PATH_BAD_NAME, "C:\\BIN\\"},
      {"C:\\NOPE\\X", PATH_BAD_DIRECTORY, ""},
      {"", PROGRAM_NO_SHELL, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = c.name;
    EXPECT_EQ(resolve_program(path), c.kind);
    EXPECT_EQ(path, c.path);
  }
}

TEST_F(ProgramSearchTest, PathEntriesAreTriedInOrderInTheirOwnForms) {
  // D: shows the same files as C:\DDRIVE, so a file written through C: can be found on D:.
  map_drive('D', "DDRIVE");
  write_file("C:\\DDRIVE\\SUB\\NAME.EXE", "d");
  // This sets the current directory of D: only; C: stays the current drive, as the last lookup of
  // this test shows.
  ASSERT_EQ(change_directory("D:\\SUB"), DosError::ok);
  make_dir("C:\\DOS");
  make_dir("C:\\UTIL");
  set("PATH", "C:\\NONE; C:\\DOS;;C:\\UTIL\\;D:");
  std::string path = "NAME.EXE";
  EXPECT_EQ(resolve_program(path), PROGRAM_FILE);
  EXPECT_EQ(path, "D:\\SUB\\NAME.EXE");   // D: means D's current directory
  // The files are added from the back of PATH to the front, so each new lookup shows that an
  // earlier entry wins. On the way the entries with a closing backslash, with a leading blank and
  // with nothing between two semicolons are all passed through.
  write_file("C:\\UTIL\\NAME.EXE", "u");
  path = "NAME.EXE";
  EXPECT_EQ(resolve_program(path), PROGRAM_FILE);
  EXPECT_EQ(path, "C:\\UTIL\\NAME.EXE");
  write_file("C:\\DOS\\NAME.EXE", "d");
  path = "NAME";
  EXPECT_EQ(resolve_program(path), PROGRAM_FILE);
  EXPECT_EQ(path, "C:\\DOS\\NAME.EXE");
  // When every entry fails, the name is completed with the current directory, not with the last
  // entry tried.
  path = "OTHER";
  EXPECT_EQ(resolve_program(path), 0);
  EXPECT_EQ(path, "C:\\OTHER");
}

TEST_F(ProgramSearchTest, NotReadyEntriesAndTooLongEntriesArePassedOver) {
  map_missing_drive('A');
  write_file("C:\\BIN\\ZOO.EXE", "z");
  set("PATH", "A:\\;C:\\" + std::string(70, 'X') + ";C:\\BIN");
  ::testing::internal::CaptureStderr();
  std::string path = "ZOO";
  EXPECT_EQ(resolve_program(path), PROGRAM_FILE);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(path, "C:\\BIN\\ZOO.EXE");
  // Named outright, the drive that was skipped as a PATH entry is an error, since no other place
  // is left to try.
  path = "A:\\ZOO.EXE";
  EXPECT_EQ(resolve_program(path), PATH_CRITICAL_ERROR);
}

TEST_F(ProgramSearchTest, ExtensionsAreTriedComExeBat) {
  struct Case {
    std::vector<std::string> files;
    int result;
    std::string path;
  };
  // 1 stands for a COM or EXE file, 2 for a batch file and 0 for none. P.TXT is no candidate, so
  // the path stays without an extension.
  const Case cases[] = {
      {{"P.BAT", "P.EXE", "P.COM"}, 1, "C:\\T\\P.COM"},
      {{"P.BAT", "P.EXE"}, 1, "C:\\T\\P.EXE"},
      {{"P.BAT"}, 2, "C:\\T\\P.BAT"},
      {{"P.TXT"}, 0, "C:\\T\\P"},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string dir = "C:\\T" + std::to_string(n++);
    for (const std::string& f : c.files) write_file(dir + "\\" + f, "x");
    std::string path = dir + "\\P";
    EXPECT_EQ(try_program_extensions(path), c.result) << dir;
    std::string expected = c.path;
    // The first four characters, C:\T, give way to the directory of this row: in the second row
    // C:\T\P.EXE becomes C:\T1\P.EXE.
    expected.replace(0, 4, dir);
    EXPECT_EQ(path, expected);
  }
  EXPECT_EQ(file_exists("C:\\T0\\P.COM"), 1);
  // C:\T0 exists but is a directory, which does not count as a file.
  EXPECT_EQ(file_exists("C:\\T0"), 0);
  EXPECT_EQ(file_exists("C:\\T0\\NONE"), 0);
}

TEST_F(ProgramSearchTest, CommandProcessorFromComspecWithOptions) {
  write_file("C:\\COMMAND.COM", "c");
  set("COMSPEC", "  C:\\COMMAND.COM   /E:512 /P");
  find_command_processor();
  EXPECT_EQ(command_processor_path(), "C:\\COMMAND.COM");
  // The options end in one blank, so that more of the command line can be appended directly.
  EXPECT_EQ(command_processor_options(), "/E:512 /P ");
  // Found once, kept for the run.
  set("COMSPEC", "C:\\OTHER.COM");
  find_command_processor();
  EXPECT_EQ(command_processor_path(), "C:\\COMMAND.COM");
  // With a processor known, an empty name resolves to it; without one the same call gives
  // PROGRAM_NO_SHELL.
  std::string empty;
  EXPECT_EQ(resolve_program(empty), PROGRAM_SHELL);
}

// COMSPEC as a Linux board's environment gives it, a host path and its options: the program
// is taken in DOS form. One outside every drive has no DOS name: COMMAND.COM is looked for as
// when COMSPEC is missing.
TEST_F(ProgramSearchTest, CommandProcessorFromComspecInHostForm) {
  write_file("C:\\SHELL\\COMMAND.COM", "c");
  set("COMSPEC", "  " + root() + "/SHELL/COMMAND.COM /E:512");
  find_command_processor();
  EXPECT_EQ(command_processor_path(), "C:\\SHELL\\COMMAND.COM");
  EXPECT_EQ(command_processor_options(), "/E:512 ");
  // Without the reset the processor found above would be kept and the new COMSPEC never read.
  reset_command_processor();
  set("COMSPEC", root() + "/SHELL/COMMAND.COM");
  find_command_processor();
  EXPECT_EQ(command_processor_path(), "C:\\SHELL\\COMMAND.COM");
  EXPECT_EQ(command_processor_options(), "");
  reset_command_processor();
  write_file("C:\\DOS\\COMMAND.COM", "c");
  set("PATH", "C:\\DOS");
  set("COMSPEC", "/outside/every/drive/COMMAND.COM /E:512");
  find_command_processor();
  EXPECT_EQ(command_processor_path(), "C:\\DOS\\COMMAND.COM");
  // The options belong to the program in COMSPEC and are dropped with it when the search goes on
  // to COMMAND.COM.
  EXPECT_EQ(command_processor_options(), "");
}

TEST_F(ProgramSearchTest, CommandProcessorOptionsAreCutTo79Characters) {
  write_file("C:\\COMMAND.COM", "c");
  set("COMSPEC", "C:\\COMMAND.COM " + std::string(100, 'o'));
  find_command_processor();
  // The closing blank comes on top of the 79 characters, so 80 are kept at most.
  EXPECT_EQ(command_processor_options(), std::string(79, 'o') + " ");
}

TEST_F(ProgramSearchTest, CommandProcessorFallsBackToCommandCom) {
  write_file("C:\\DOS\\COMMAND.COM", "c");
  set("COMSPEC", "C:\\MISSING\\4DOS.COM /X");   // -2: the search ends, nothing known
  // C:\MISSING does not exist, which is an error and stops the search. C:\4DOS.COM further down
  // lies in a directory that exists, so it is merely not found and PATH gets its turn.
  find_command_processor();
  EXPECT_EQ(command_processor_path(), "");
  set("COMSPEC", "C:\\4DOS.COM /X");              // not found: COMMAND.COM along PATH
  set("PATH", "C:\\DOS");
  find_command_processor();
  EXPECT_EQ(command_processor_path(), "C:\\DOS\\COMMAND.COM");
  EXPECT_EQ(command_processor_options(), "");
}

TEST_F(ProgramSearchTest, NoCommandProcessorIsSearchedAgainNextTime) {
  find_command_processor();
  EXPECT_EQ(command_processor_path(), "");
  write_file("C:\\COMMAND.COM", "c");   // the current directory is C:\ .
  // Only a success is remembered, so no reset is needed before this second search.
  find_command_processor();
  EXPECT_EQ(command_processor_path(), "C:\\COMMAND.COM");
}

TEST(ParseRedirections, ClausesAndErrors) {
  struct Case {
    std::string tail;
    int result;
    std::string tail_after;
    // No value means the stream is not redirected. A name that starts with > asks for appending.
    std::optional<std::string> input, output, error;
  };
  using O = std::optional<std::string>;
  // In the second row >> LOG.TXT becomes the output name >LOG.TXT, and >& selects the error
  // stream. Each stream may be redirected once: >A >B and >A >>B are both errors. An error still
  // cuts the tail at the first clause but leaves no names, so no half of the redirections can be
  // used.
  const Case cases[] = {
      {"-e X.ZIP >NUL", 1, "-e X.ZIP ", O(), O("NUL"), O()},
      {"x <IN.TXT >> LOG.TXT >&ERR.TXT", 1, "x ", O("IN.TXT"), O(">LOG.TXT"), O("ERR.TXT")},
      {"x >&> E.TXT<I", 1, "x ", O("I"), O(), O(">E.TXT")},
      {"x >OUT.TXT rest is dropped", 1, "x ", O(), O("OUT.TXT"), O()},
      {"x >C:\\DIR\\OUT.TXT", 1, "x ", O(), O("C:\\DIR\\OUT.TXT"), O()},
      {"x >A/B", 1, "x ", O(), O("A"), O()},   // the name ends at a slash
      {">A >B", 0, "", O(), O(), O()},
      {"-e >A >>B", 0, "-e ", O(), O(), O()},
      {"x <", 0, "x ", O(), O(), O()},
      {"x > ;", 0, "x ", O(), O(), O()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    std::string tail = c.tail;
    Redirections r;
    EXPECT_EQ(parse_redirections(tail, r), c.result);
    EXPECT_EQ(tail, c.tail_after);
    EXPECT_EQ(r.input, c.input);
    EXPECT_EQ(r.output, c.output);
    EXPECT_EQ(r.error, c.error);
  }
}

}  // namespace
}  // namespace vx::runner
