// The built checkers against files that another program holds: a log held by another goes
// unwritten and the run goes on; a store held by another ends the run, after its retries,
// with "Cannot access database files". The holder here is this test, through the same host
// layer and its sharing modes, so the outcome does not depend on timing.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/drive_map.h"
#include "platform/file_stream.h"
#include "tests/support/checker_programs.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void spit(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

class HeldFiles : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vx_held_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "VEXTREL");
    fs::create_directories(root_ / "PCB" / "UPLOAD");
    fs::create_directories(root_ / "NODE1");
    fs::copy_file(fs::path(VX_BIN_DIR) / GetParam(), root_ / "VEXTREL" / "VEXTREL");
    spit(root_ / "VEXTREL" / "MORVAINE.INI",
         "[Vextrel]\r\nVersion=Vextrel 1.0\r\nWork=C:\\~DUP1\r\nLogUploads=Yes\r\n"
         "LogDupes=Yes\r\nPercentALL=80\r\nPercentEXE=75\r\nEXEExt=EXE\r\n");
    spit(root_ / "PCB" / "UPLOAD" / "UP.TXT", "an upload of a few bytes\r\n");
    use_drive_map(DriveMap::parse("C=" + root_.string()));
  }
  void TearDown() override { fs::remove_all(root_); }

  // Runs the installed checker headless from C:\NODE1; returns its exit status.
  int run(const std::vector<std::string>& args) {
    const pid_t pid = fork();
    if (pid == 0) {
      const std::string out = (root_ / "out.txt").string();
      if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen("/dev/null", "r", stdin)) _exit(127);
      if (chdir((root_ / "NODE1").c_str()) != 0) _exit(127);
      setenv("VEXTREL_DRIVES", ("C=" + root_.string()).c_str(), 1);
      const std::string program = (root_ / "VEXTREL" / "VEXTREL").string();
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path root_;
};

TEST_P(HeldFiles, ALogHeldByAnotherIsLeftAloneAndTheRunGoesOn) {
  FileStream held;
  ASSERT_EQ(held.open("C:\\VEXTREL\\VEXTREL.LOG", OpenMode::append, Share::deny_read_write,
                      Translation::text),
            DosError::ok);
  EXPECT_EQ(run({"-aC:\\PCB\\UPLOAD\\UP.TXT"}), 0);
  EXPECT_EQ(slurp(root_ / "NODE1" / "VEXTREL.RES"), "Passed\r\n1\r\n0\r\n0\r\n0\r\n");
  (void)held.close();
  EXPECT_EQ(slurp(root_ / "VEXTREL" / "VEXTREL.LOG"), "");

  // Once the log is free again the next run writes it.
  EXPECT_EQ(run({"-aC:\\PCB\\UPLOAD\\UP.TXT"}), 2);   // now known: 100% duplicates
  EXPECT_NE(slurp(root_ / "VEXTREL" / "VEXTREL.LOG").find("Dupe: C:\\PCB\\UPLOAD\\UP.TXT"),
            std::string::npos);
}

TEST_P(HeldFiles, AStoreHeldByAnotherEndsTheRunWithTheDatabaseError) {
  ASSERT_EQ(run({"C:\\PCB"}), 0);   // builds the store
  FileStream held;
  ASSERT_EQ(held.open("C:\\VEXTREL\\DUPE.IDX", OpenMode::update, Share::deny_read_write),
            DosError::ok);
  EXPECT_EQ(run({"-aC:\\PCB\\UPLOAD\\UP.TXT"}), test::not_checked_status(GetParam()));
  EXPECT_NE(slurp(root_ / "out.txt").find("Error - Cannot access database files"),
            std::string::npos)
      << slurp(root_ / "out.txt");
  EXPECT_FALSE(fs::exists(root_ / "NODE1" / "VEXTREL.RES"));
  const std::string log = slurp(root_ / "VEXTREL" / "VEXTREL.LOG");
  EXPECT_NE(log.find("\r\r\nCannot access database files\r\r\n("), std::string::npos) << log;
  EXPECT_EQ(log.substr(log.size() - 9), ") Exiting");
}

INSTANTIATE_TEST_SUITE_P(EveryProfile, HeldFiles, ::testing::ValuesIn(test::kCheckerPrograms),
                         [](const auto& info) { return test::profile_test_name(info.param); });

}  // namespace
}  // namespace vx
