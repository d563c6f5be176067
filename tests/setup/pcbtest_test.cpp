// The PCBTEST.BAT change on a temporary drive: found, tested, asked, rewritten, put back.
#include "setup/pcbtest.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "platform/drive_map.h"
#include "platform/file_stream.h"
#include "platform/host_calls.h"
#include "tests/setup/env_var.h"
#include "tests/setup/golden_file.h"
#include "tests/setup/key_script.h"
#include "tests/support/temp_drive.h"

namespace vx::setup {
namespace {

using testing::read_golden;
using testing::ScopedEnv;
using testing::visible;

class PcbtestTest : public vx::test::TempDrive {
 protected:
  PcbtestTest() : path_("PATH", "C:\\PCB") {
    state_.program_dir = "C:\\BBS\\DUPE";
    make_dir("C:\\BBS\\DUPE");
    EXPECT_EQ(change_directory("C:\\BBS\\DUPE"), DosError::ok);
  }
  ScopedEnv path_;
  SetupState state_;
};

TEST_F(PcbtestTest, AnsweredYTheFileIsTheWorkedExampleAndTheOldOneIsKept) {
  const std::string before = read_golden("pcbtest_before.bat");
  write_file("C:\\PCB\\PCBTEST.BAT", before);
  write_file("C:\\PCB\\PCBTEST.OLD", "an older copy");
  MemoryConsole con("Y");
  con.textmode();
  EXPECT_EQ(patch_pcbtest(con, state_), PatchResult::changed);
  EXPECT_EQ(visible(read_file("C:\\PCB\\PCBTEST.BAT")), visible(read_golden("pcbtest_after.bat")));
  EXPECT_EQ(read_file("C:\\PCB\\PCBTEST.OLD"), before);
  // A second run from the same directory finds the marker and asks nothing.
  MemoryConsole again;
  EXPECT_EQ(patch_pcbtest(again, state_), PatchResult::already);
  EXPECT_EQ(again.screen().row_text(7), std::string(80, ' '));
}

TEST_F(PcbtestTest, TheQuestionBoxCellByCell) {
  write_file("C:\\PCB\\PCBTEST.BAT", "@echo off\r\n");
  MemoryConsole con("n");
  con.textmode();
  EXPECT_EQ(patch_pcbtest(con, state_), PatchResult::declined);
  const ScreenBuffer& s = con.screen();
  EXPECT_EQ(s.at(5, 7).ch, 0xDA);
  EXPECT_EQ(s.at(75, 15).ch, 0xD9);
  EXPECT_EQ(s.row_text(7, 25, 54), " Invalid PCBTEST.BAT Detected ");
  EXPECT_EQ(s.at(25, 7).fg, color::white);
  EXPECT_EQ(s.at(25, 7).bg, color::magenta);
  EXPECT_EQ(s.row_text(9, 10, 28), "C:\\PCB\\PCBTEST.BAT ");
  EXPECT_EQ(s.row_text(10, 12, 47), "has not been modified to run Vextrel");
  EXPECT_EQ(s.row_text(12, 10, 52), "Should KELVANTO modify it to run Vextrel? n");
  EXPECT_EQ(s.at(10, 12).fg, color::white);
  EXPECT_EQ(s.at(10, 12).bg, color::blue);
  EXPECT_EQ(s.row_text(13, 12, 59), "Note- a copy will be saved with a .OLD extension");
  EXPECT_EQ(s.at(12, 13).fg, color::light_gray);
  EXPECT_EQ(s.at(12, 13).bg, color::blue);
}

TEST_F(PcbtestTest, AnyAnswerButYLeavesTheFileAlone) {
  for (const std::string& answer : {std::string("n"), std::string("x"), std::string("\r"), std::string()}) {
    write_file("C:\\PCB\\PCBTEST.BAT", "@echo off\r\n");
    MemoryConsole con(answer);
    EXPECT_EQ(patch_pcbtest(con, state_), PatchResult::declined) << answer;
    EXPECT_EQ(read_file("C:\\PCB\\PCBTEST.BAT"), "@echo off\r\n");
    EXPECT_FALSE(exists("C:\\PCB\\PCBTEST.OLD"));
  }
}

TEST_F(PcbtestTest, FoundInTheCurrentDirectoryBeforePath) {
  write_file("C:\\PCB\\PCBTEST.BAT", "@echo off\r\n");
  write_file("C:\\BBS\\DUPE\\PCBTEST.BAT", "rem here\r\n");
  MemoryConsole con("y");
  EXPECT_EQ(patch_pcbtest(con, state_), PatchResult::changed);
  EXPECT_EQ(read_file("C:\\PCB\\PCBTEST.BAT"), "@echo off\r\n");
  EXPECT_EQ(read_file("C:\\BBS\\DUPE\\PCBTEST.OLD"), "rem here\r\n");
}

TEST_F(PcbtestTest, NoBatchFileNoQuestion) {
  MemoryConsole con("y");
  EXPECT_EQ(patch_pcbtest(con, state_), PatchResult::not_found);
  EXPECT_TRUE(con.keys_left());
}

TEST_F(PcbtestTest, TheMarkerIsComparedWithoutRegardToCase) {
  write_file("C:\\PCB\\PCBTEST.BAT", "@echo off\r\nc:\\bbs\\dupe\\vextrel.exe -a%1 x\r\n");
  MemoryConsole con("y");
  EXPECT_EQ(patch_pcbtest(con, state_), PatchResult::already);
  EXPECT_TRUE(con.keys_left());
}

TEST_F(PcbtestTest, StartedFromAnotherDirectoryItAsksAgainAndAddsASecondPair) {
  write_file("C:\\PCB\\PCBTEST.BAT", read_golden("pcbtest_after.bat"));
  SetupState other;
  other.program_dir = "C:\\OTHER";
  MemoryConsole con("Y");
  EXPECT_EQ(patch_pcbtest(con, other), PatchResult::changed);
  const std::string bat = read_file("C:\\PCB\\PCBTEST.BAT");
  EXPECT_NE(bat.find("C:\\BBS\\DUPE\\VEXTREL.EXE"), std::string::npos);
  EXPECT_NE(bat.find("C:\\OTHER\\VEXTREL.EXE"), std::string::npos);
  EXPECT_TRUE(bat.starts_with("@ECHO OFF\r\nrem *** BEGIN - Added by Vextrel ***\r\n"));
}

TEST_F(PcbtestTest, AFileThatCannotBeReadIsLeftAloneWithoutAQuestion) {
  write_file("C:\\PCB\\PCBTEST.BAT", "@echo off\r\n");
  FileStream holder;
  ASSERT_EQ(holder.open("C:\\PCB\\PCBTEST.BAT", OpenMode::read, Share::deny_read_write), DosError::ok);
  MemoryConsole con("y");
  EXPECT_EQ(patch_pcbtest(con, state_), PatchResult::already);
  EXPECT_TRUE(con.keys_left());
  (void)holder.close();
  EXPECT_EQ(read_file("C:\\PCB\\PCBTEST.BAT"), "@echo off\r\n");
}

// Fails the creation of one file (by the end of its host path), as a full or locked
// directory would.
class FailingCreateHost : public ForwardingHostCalls {
 public:
  FailingCreateHost(std::string suffix, int flag)
      : ForwardingHostCalls(posix_host()), suffix_(std::move(suffix)), flag_(flag) {}
  int open(const char* path, int flags, mode_t mode) override {
    if ((flags & flag_) == flag_ && std::string_view(path).ends_with(suffix_)) {
      errno = EACCES;
      return -1;
    }
    return ForwardingHostCalls::open(path, flags, mode);
  }

 private:
  std::string suffix_;
  int flag_;
};

TEST_F(PcbtestTest, WhenTheNewFileCannotBeCreatedTheOldOneIsPutBack) {
  write_file("C:\\PCB\\PCBTEST.BAT", "@echo off\r\n");
  FailingCreateHost failing("/PCB/PCBTEST.BAT", O_CREAT);
  {
    HostCallsScope scope(failing);
    EXPECT_EQ(rewrite_pcbtest("C:\\PCB\\PCBTEST.BAT", "C:\\BBS\\DUPE"), PatchResult::failed);
  }
  EXPECT_EQ(read_file("C:\\PCB\\PCBTEST.BAT"), "@echo off\r\n");
  EXPECT_FALSE(exists("C:\\PCB\\PCBTEST.OLD"));
}

TEST_F(PcbtestTest, WhenTheCopyCannotBeReadTheOldOneIsPutBack) {
  write_file("C:\\PCB\\PCBTEST.BAT", "@echo off\r\n");
  FailingCreateHost failing("/PCB/PCBTEST.OLD", 0);   // every open of the copy fails
  {
    HostCallsScope scope(failing);
    EXPECT_EQ(rewrite_pcbtest("C:\\PCB\\PCBTEST.BAT", "C:\\BBS\\DUPE"), PatchResult::failed);
  }
  EXPECT_EQ(read_file("C:\\PCB\\PCBTEST.BAT"), "@echo off\r\n");
  EXPECT_FALSE(exists("C:\\PCB\\PCBTEST.OLD"));
}

TEST_F(PcbtestTest, WhenTheRenameIsRefusedNothingChanges) {
  write_file("C:\\PCB\\PCBTEST.BAT", "@echo off\r\n");
  make_dir("C:\\PCB\\PCBTEST.OLD");   // a directory is no file to delete, and blocks the name
  EXPECT_EQ(rewrite_pcbtest("C:\\PCB\\PCBTEST.BAT", "C:\\BBS\\DUPE"), PatchResult::failed);
  EXPECT_EQ(read_file("C:\\PCB\\PCBTEST.BAT"), "@echo off\r\n");
}

}  // namespace
}  // namespace vx::setup
