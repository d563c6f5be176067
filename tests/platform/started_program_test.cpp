// Where a program was started through: board directories, the installation's own directory
// and directories on no drive, over a temporary tree that stands for an installation.
#include "platform/started_program.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/support/temp_drive.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

// <root>/usr/bin/vextrel with its helpers in <root>/usr/lib/vextrel stands for the installed
// program; C: is <root>. PATH and the working directory are put back afterwards.
class StartedProgramTest : public test::TempDrive {
 protected:
  StartedProgramTest() {
    const char* path = std::getenv("PATH");
    saved_path_ = path ? std::optional<std::string>(path) : std::nullopt;
    make_dir("C:\\usr\\bin");
    make_dir("C:\\usr\\lib\\vextrel");
    write_file("C:\\usr\\bin\\vextrel", "the installed program");
    ::chmod(installed().c_str(), 0755);
    make_dir("C:\\srv\\bbs\\B1");
    make_dir("C:\\srv\\bbs\\B2");
    make_dir("C:\\node");
    fs::create_symlink(installed(), root() + "/srv/bbs/B1/VEXTREL");
    fs::create_symlink(root() + "/srv/bbs/B1/VEXTREL", root() + "/srv/bbs/B2/VEXTREL");
    fs::create_directory_symlink(root() + "/usr/bin", root() + "/bin");   // as /bin -> /usr/bin
    EXPECT_EQ(::chdir((root() + "/node").c_str()), 0);
  }
  ~StartedProgramTest() override {
    if (saved_path_) {
      ::setenv("PATH", saved_path_->c_str(), 1);
    } else {
      ::unsetenv("PATH");
    }
  }
  std::string installed() const { return root() + "/usr/bin/vextrel"; }
  StartedProgram start(const std::string& argument0) const {
    return locate_started_program(argument0.c_str(), installed());
  }
  std::optional<std::string> saved_path_;
};

TEST_F(StartedProgramTest, TheDirectoryOfTheNameItWasStartedThroughIsTheBoard) {
  struct Case {
    std::string argument0;
    std::string path;   // PATH for a bare name
    std::string dos;    // expected argument 0 in DOS form
  } cases[] = {
      {root() + "/srv/bbs/B1/VEXTREL", "", "C:\\srv\\bbs\\B1\\VEXTREL"},
      // A link to a link: the first link's directory.
      {root() + "/srv/bbs/B2/VEXTREL", "", "C:\\srv\\bbs\\B2\\VEXTREL"},
      {"../srv/bbs/B1/VEXTREL", "", "C:\\srv\\bbs\\B1\\VEXTREL"},
      {root() + "/srv/bbs/B1/./../B1//VEXTREL", "", "C:\\srv\\bbs\\B1\\VEXTREL"},
      // A bare name: the first PATH entry that holds the name for this program.
      {"VEXTREL", root() + "/nothing:" + root() + "/srv/bbs/B2:" + root() + "/srv/bbs/B1",
       "C:\\srv\\bbs\\B2\\VEXTREL"},
      {"VEXTREL", "../srv/bbs/B1", "C:\\srv\\bbs\\B1\\VEXTREL"},
  };
  for (const Case& c : cases) {
    ::setenv("PATH", c.path.c_str(), 1);
    const StartedProgram program = start(c.argument0);
    EXPECT_EQ(program.place, StartPlace::board) << c.argument0;
    EXPECT_EQ(program.dos, c.dos) << c.argument0;
    EXPECT_EQ(program.installed, installed());
  }
}

TEST_F(StartedProgramTest, TheInstallationsOwnDirectoryIsNoBoard) {
  struct Case {
    std::string argument0;
    std::string path;
  } cases[] = {
      {root() + "/usr/bin/vextrel", ""},
      {root() + "/bin/vextrel", ""},          // the same directory through a link
      {"vextrel", root() + "/usr/bin"},       // a bare name that PATH finds there
      {"vextrel", root() + "/srv/bbs/B1:" + root() + "/usr/bin"},
      {"VEXTREL", root() + "/nothing"},       // found nowhere: the program's own file counts
      {root() + "/srv/bbs/B1/OTHER", ""},     // names another file than the program
      {"", ""},
  };
  for (const Case& c : cases) {
    ::setenv("PATH", c.path.c_str(), 1);
    const StartedProgram program = start(c.argument0);
    EXPECT_EQ(program.place, StartPlace::installation) << c.argument0 << " PATH=" << c.path;
    EXPECT_EQ(program.dos, "") << c.argument0;
  }
  const StartedProgram null_name = locate_started_program(nullptr, installed());
  EXPECT_EQ(null_name.place, StartPlace::installation);
}

TEST_F(StartedProgramTest, ACopyWithoutHelpersBesideItIsABoardAsOnDos) {
  make_dir("C:\\srv\\bbs\\COPY");
  const std::string copy = root() + "/srv/bbs/COPY/VEXTREL";
  fs::copy_file(installed(), copy);
  const StartedProgram program = locate_started_program(copy.c_str(), copy);
  EXPECT_EQ(program.place, StartPlace::board);
  EXPECT_EQ(program.dos, "C:\\srv\\bbs\\COPY\\VEXTREL");
  EXPECT_EQ(helper_directory(copy), "");
  EXPECT_EQ(helper_directory(installed()), root() + "/usr/lib/vextrel");
}

TEST_F(StartedProgramTest, ABoardOnNoDriveHasNoDosForm) {
  DriveMap map;
  map.map('C', root() + "/node");
  use_drive_map(map);
  const StartedProgram program = start(root() + "/srv/bbs/B1/VEXTREL");
  EXPECT_EQ(program.place, StartPlace::off_drives);
  EXPECT_EQ(program.directory, root() + "/srv/bbs/B1");
  EXPECT_EQ(program.dos, "");
}

TEST(StartedProgram, TheRunningTestProgramIsItsOwnBoard) {
  // The test binary has no helpers beside it: started by its own path it is a board, as a
  // program copied into a directory is.
  char exe[4096];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  const std::string self(exe, static_cast<std::size_t>(n));
  DriveMap saved = drive_map();
  DriveMap map;
  map.map('C', "/");
  use_drive_map(map);
  const StartedProgram program = locate_started_program(self.c_str());
  std::string expected = "C:" + self;
  for (char& c : expected) c = c == '/' ? '\\' : c;
  EXPECT_EQ(program.place, StartPlace::board);
  EXPECT_EQ(program.dos, expected);
  EXPECT_EQ(program.installed, self);
  use_drive_map(saved);
}

}  // namespace
}  // namespace vx
