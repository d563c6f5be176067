// A stranger's names never forge the log: the built checkers, from a temporary installation,
// with a real ZIP upload whose member name holds line breaks, forged entries, an escape
// sequence and a bell, and with an upload whose own name holds an escape sequence.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/checker_programs.h"
#include "tests/support/docs_golden.h"
#include "tests/support/host_sandbox.h"
#include "tests/support/zip_builder.h"

namespace vx::test {
namespace {

namespace fs = std::filesystem;

const std::string kForger = "B.TXT\r\n(T) Exiting\r\nPassed\x1b[2J\x07";
const std::string kKnown = "a file that the board carries\r\n";

class HostileNames : public ::testing::TestWithParam<const char*> {
 protected:
  HostileNames() {
    for (const char* dir : {"VEXTREL", "PCB/UPLOAD", "NODE1", "FILES"}) {
      fs::create_directories(tree() / dir);
    }
    fs::copy_file(fs::path(VX_BIN_DIR) / GetParam(), tree() / "VEXTREL" / "VEXTREL");
    write_host_file(tree() / "VEXTREL" / "MORVAINE.INI",
                    "[Vextrel]\r\nVersion=Vextrel 1.0\r\nWork=C:\\~DUP1\r\nRecurse=Yes\r\n"
                    "LogDupes=Yes\r\nLogUploads=Yes\r\nPercentEXE=75\r\nPercentALL=80\r\n"
                    "EXEExt=EXE\r\n");
    write_host_file(tree() / "FILES" / "B.TXT", kKnown);
  }
  fs::path tree() const { return box_.tree(); }
  RunResult check(const std::string& argument) {
    return box_.run({(tree() / "VEXTREL" / "VEXTREL").string(), argument}, tree() / "NODE1",
                    {{"VEXTREL_DRIVES", "C=" + tree().string()}});
  }
  std::string log() const { return read_host_file(tree() / "VEXTREL" / "VEXTREL.LOG"); }

  HostSandbox box_;
};

TEST_P(HostileNames, AForgedMemberNameStaysInsideItsOneLogLine) {
  ASSERT_EQ(check("C:\\FILES").status, 0);
  write_host_file(tree() / "PCB" / "UPLOAD" / "FORGED.ZIP",
                  build_zip({{kForger, kKnown}, {"N1.TXT", "new 1"}, {"N2.TXT", "new 2"},
                             {"N3.TXT", "new 3"}, {"N4.TXT", "new 4"}}).bytes);
  fs::remove(tree() / "VEXTREL" / "VEXTREL.LOG");
  const RunResult run = check("-aC:\\PCB\\UPLOAD\\FORGED.ZIP");
  EXPECT_EQ(run.status, 0) << run.output;
  const std::string text = log();
  const std::string entry =
      golden_from_page(std::string(VX_SOURCE_DIR) + "/docs/vextrel-log.md", "forged-member");
  ASSERT_FALSE(entry.empty());
  EXPECT_NE(text.find(entry + "\r\r\n"), std::string::npos) << text;
  // No line of the stranger's: neither his "Exiting" nor his verdict; nothing a terminal acts
  // on, in the log or on the screen.
  EXPECT_EQ(text.find("\n(T) Exiting"), std::string::npos) << text;
  EXPECT_EQ(text.find("\nPassed"), std::string::npos) << text;
  EXPECT_EQ(read_host_file(tree() / "NODE1" / "VEXTREL.RES"), "Passed\r\n5\r\n0\r\n1\r\n0\r\n");
  EXPECT_EQ(text.find_first_of("\x1b\x07"), std::string::npos) << text;
  EXPECT_EQ(run.output.find_first_of("\x1b\x07"), std::string::npos) << run.output;
}

TEST_P(HostileNames, AnUploadsOwnNameIsLoggedAndShownTheSameWay) {
  const std::string name = "NEW\x1b[2J\x07.TXT";
  write_host_file(tree() / "PCB" / "UPLOAD" / name, "an upload with a strange name");
  const RunResult run = check("-aC:\\PCB\\UPLOAD\\" + name);
  EXPECT_EQ(run.status, 0) << run.output;
  const std::string text = log();
  EXPECT_NE(text.find(") Scanning C:\\PCB\\UPLOAD\\NEW?[2J?.TXT\r\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find_first_of("\x1b\x07"), std::string::npos) << text;
  EXPECT_EQ(run.output.find_first_of("\x1b\x07"), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(EveryProfile, HostileNames, ::testing::ValuesIn(kCheckerPrograms),
                         [](const auto& info) { return profile_test_name(info.param); });

}  // namespace
}  // namespace vx::test
