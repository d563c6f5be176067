// The dearchiver's command line from an ArchiverDef, and the names that may go on it.
#include "checker/scan/dearchive_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_drive.h"

namespace vx::test {
namespace {

// Checks the two forms in which dearchive_command returns a call, one argument string and a list
// of words, and the test that decides whether a path may stand in the string. The string joins the
// fields as they are, so a blank inside a path would split it; the list keeps each path as one
// word. Each case builds its ArchiverDef with the helper here, whose extension is fixed because
// the expected commands do not depend on it.
ArchiverDef def(std::string program, std::string command, std::string parms) {
  ArchiverDef a;
  a.extension = "ARJ";
  a.dearchiver = std::move(program);
  a.dearchivecommand = std::move(command);
  a.dearchiveparms = std::move(parms);
  return a;
}

// The order is command, archive, parameters, work directory with a backslash added, with one blank
// between neighbours. An empty field keeps its blanks: no command gives a leading blank, no
// parameters give two blanks before the work directory.
TEST(DearchiveCommand, FieldsInTheirOrderAndEveryBlankKept) {
  const struct {
    ArchiverDef archiver;
    const char* archive;
    const char* work;
    const char* program;
    const char* arguments;
  } cases[] = {
      {def("ARJ.EXE", "x", "-y"), "C:\\PCB\\UPLOAD\\A.ARJ", "C:\\~DUP1", "ARJ.EXE",
       "x C:\\PCB\\UPLOAD\\A.ARJ -y C:\\~DUP1\\"},
      {def("PKUNZIP.EXE", "", "-d"), "C:\\UP\\B.ZIP", "D:\\W", "PKUNZIP.EXE",
       " C:\\UP\\B.ZIP -d D:\\W\\"},
      {def("LHA.EXE", "x", ""), "C:\\UP\\C.LZH", "C:\\~DUP2", "LHA.EXE",
       "x C:\\UP\\C.LZH  C:\\~DUP2\\"},
      {def("", "", ""), "C:\\X.RAR", "C:\\W", "", " C:\\X.RAR  C:\\W\\"},
      // The archive's switch "-&" is an argument like any other, not a shell's sign.
      {def("ARJ.EXE", "e", "-& -y"), "C:\\A.ARJ", "C:\\W", "ARJ.EXE", "e C:\\A.ARJ -& -y C:\\W\\"},
  };
  for (const auto& c : cases) {
    const DearchiveCommand cmd = dearchive_command(c.archiver, c.archive, c.work);
    EXPECT_EQ(cmd.program, c.program) << c.archive;
    EXPECT_EQ(cmd.arguments, c.arguments) << c.archive;
  }
}

// For a dearchiver started directly: the configured words split at blanks and tabs, the two
// paths whole and absolute, the work directory with its backslash.
class DearchiveWords : public TempDrive {
 protected:
  // Relative paths are made absolute from the current directory, so it has to be known: UP\R.RAR
  // becomes C:\NODE\UP\R.RAR.
  void SetUp() override {
    make_dir("C:\\NODE");
    ASSERT_EQ(change_directory("C:\\NODE"), DosError::ok);
  }
};

// Runs of blanks and tabs give no empty words, so the first parameters split into exactly four. A
// work directory that already ends in a backslash gets no second one. In c:/up/./c.lzh the drive
// letter is raised, the slashes are turned and the "." is dropped, but the case of the names
// stays.
TEST_F(DearchiveWords, WordsKeepThePathsWholeAndSplitTheConfiguredFields) {
  const struct {
    ArchiverDef archiver;
    const char* archive;
    const char* work;
    std::vector<std::string> words;
  } cases[] = {
      {def("ARJ.EXE", "x", "-& -y\t-n  -jo"), "C:\\UP\\New File.ARJ", "C:\\~DUP1",
       {"x", "C:\\UP\\New File.ARJ", "-&", "-y", "-n", "-jo", "C:\\~DUP1\\"}},
      {def("PKUNZIP.EXE", "", ""), "C:\\UP\\A>B.ZIP", "C:\\W\\node 1\\",
       {"C:\\UP\\A>B.ZIP", "C:\\W\\node 1\\"}},
      {def("LHA.EXE", " x ", "/m2"), "c:/up/./c.lzh", "C:\\", {"x", "C:\\up\\c.lzh", "/m2", "C:\\"}},
      {def("RAR.EXE", "x", ""), "UP\\R.RAR", "W", {"x", "C:\\NODE\\UP\\R.RAR", "C:\\NODE\\W\\"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dearchive_command(c.archiver, c.archive, c.work).words, c.words) << c.archive;
  }
}

// Blanks, quotes, redirection signs, wildcards and control characters are refused, and a forward
// slash is accepted. The literals with \x1B and \x7F are split before the B, because a hex escape
// would otherwise take the B as another digit. The path with a NUL is built as a std::string so
// that it does not end there.
TEST(DearchiveCommand, NamesWithCharactersThatChangeTheCommandLineAreRefused) {
  const struct {
    std::string path;
    bool fits;
  } cases[] = {
      {"C:\\PCB\\UPLOAD\\GOOD.ARJ", true},
      {"C:\\PCB\\UPLOAD\\A~B_C-D.ARJ", true},
      {"C:/PCB/UPLOAD/SLASH.ARJ", true},
      {"C:\\UP\\{X}$#@!.ARJ", true},
      {"C:\\UP\\A>B.ARJ", false},
      {"C:\\UP\\A<B.ARJ", false},
      {"C:\\UP\\A|B.ARJ", false},
      {"C:\\UP\\A\"B.ARJ", false},
      {"C:\\UP\\A B.ARJ", false},
      {"C:\\UP\\A\tB.ARJ", false},
      {"C:\\UP\\A\nB.ARJ", false},
      {"C:\\UP\\A\rB.ARJ", false},
      {std::string("C:\\UP\\A") + '\0' + "B.ARJ", false},
      {"C:\\UP\\A\x1B" "B.ARJ", false},
      {"C:\\UP\\A\x7F" "B.ARJ", false},
      {"C:\\UP\\*.ARJ", false},
      {"C:\\UP\\?.ARJ", false},
      {"C:\\UP\\X.ARJ >C:\\OUT.TXT", false},
  };
  for (const auto& c : cases) EXPECT_EQ(fits_command_line(c.path), c.fits) << c.path;
}

}  // namespace
}  // namespace vx::test
