// The PCBTEST.BAT change on a temporary drive: found, tested, asked, rewritten, put back.
#include "setup/pcbtest.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/drive_map.h"
#include "platform/file_ops.h"
#include "platform/file_stream.h"
#include "platform/host_calls.h"
#include "tests/setup/env_var.h"
#include "tests/setup/golden_file.h"
#include "tests/setup/key_script.h"
#include "tests/support/faulty_host.h"
#include "tests/support/temp_drive.h"

namespace vx::setup {
namespace {

using testing::read_golden;
using testing::ScopedEnv;
using testing::visible;

// Runs the PCBTEST.BAT change on a drive that is set up afresh for each test. Tests of
// patch_pcbtest feed scripted keys to a memory console and check the search, the marker test, the
// question and the answer. Tests of rewrite_pcbtest skip the question and put failing host calls,
// blocked names or leftover temporary files in its way. Both kinds then compare PCBTEST.BAT and
// PCBTEST.OLD on the drive with what they held before, since a refused or failed change must leave
// the batch file byte for byte as it was.
class PcbtestTest : public vx::test::TempDrive {
 protected:
  // The current directory is C:\BBS\DUPE and PATH names C:\PCB, so a batch file written to C:\PCB
  // is found through PATH alone.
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
  // An older copy is already there, so the test also shows that a successful change replaces it.
  write_file("C:\\PCB\\PCBTEST.OLD", "an older copy");
  MemoryConsole con("Y");
  con.textmode();
  EXPECT_EQ(patch_pcbtest(con, state_), PatchResult::changed);
  EXPECT_EQ(visible(read_file("C:\\PCB\\PCBTEST.BAT")), visible(read_golden("pcbtest_after.bat")));
  EXPECT_EQ(read_file("C:\\PCB\\PCBTEST.OLD"), before);
  // A second run from the same directory finds the marker and asks nothing.
  MemoryConsole again;
  // The marker is built from program_dir, here C:\BBS\DUPE\VEXTREL, and the first run wrote a line
  // that contains it.
  EXPECT_EQ(patch_pcbtest(again, state_), PatchResult::already);
  // Row 7 would hold the top edge and title of the question box; 80 blanks show that no box was
  // drawn.
  EXPECT_EQ(again.screen().row_text(7), std::string(80, ' '));
}

TEST_F(PcbtestTest, TheQuestionBoxCellByCell) {
  write_file("C:\\PCB\\PCBTEST.BAT", "@echo off\r\n");
  MemoryConsole con("n");
  con.textmode();
  EXPECT_EQ(patch_pcbtest(con, state_), PatchResult::declined);
  const ScreenBuffer& s = con.screen();
  // at() takes the column first and row_text() the row first, then the first and last column, both
  // included. 0xDA and 0xD9 are the upper left and lower right corners of a single-line frame in
  // the DOS character set, so the box spans columns 5 to 75 and rows 7 to 15.
  EXPECT_EQ(s.at(5, 7).ch, 0xDA);
  EXPECT_EQ(s.at(75, 15).ch, 0xD9);
  EXPECT_EQ(s.row_text(7, 25, 54), " Invalid PCBTEST.BAT Detected ");
  EXPECT_EQ(s.at(25, 7).fg, color::white);
  EXPECT_EQ(s.at(25, 7).bg, color::magenta);
  EXPECT_EQ(s.row_text(9, 10, 28), "C:\\PCB\\PCBTEST.BAT ");
  EXPECT_EQ(s.row_text(10, 12, 47), "has not been modified to run Vextrel");
  // The prompt takes columns 10 to 51, and the typed key is echoed in column 52.
  EXPECT_EQ(s.row_text(12, 10, 52), "Should KELVANTO modify it to run Vextrel? n");
  EXPECT_EQ(s.at(10, 12).fg, color::white);
  EXPECT_EQ(s.at(10, 12).bg, color::blue);
  EXPECT_EQ(s.row_text(13, 12, 59), "Note- a copy will be saved with a .OLD extension");
  EXPECT_EQ(s.at(12, 13).fg, color::light_gray);
  EXPECT_EQ(s.at(12, 13).bg, color::blue);
}

TEST_F(PcbtestTest, AnyAnswerButYLeavesTheFileAlone) {
  // The last two cases are Enter alone and no key at all; both count as a refusal, so the change
  // needs an explicit Y or y.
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
  // The file on PATH stays as it was, and the copy appears beside the file that was found, not in
  // the PATH directory.
  EXPECT_EQ(read_file("C:\\PCB\\PCBTEST.BAT"), "@echo off\r\n");
  EXPECT_EQ(read_file("C:\\BBS\\DUPE\\PCBTEST.OLD"), "rem here\r\n");
}

TEST_F(PcbtestTest, NoBatchFileNoQuestion) {
  MemoryConsole con("y");
  EXPECT_EQ(patch_pcbtest(con, state_), PatchResult::not_found);
  // The scripted key is still waiting, which shows that nothing was asked.
  EXPECT_TRUE(con.keys_left());
}

TEST_F(PcbtestTest, TheMarkerIsComparedWithoutRegardToCase) {
  // The line differs from the marker C:\BBS\DUPE\VEXTREL in case alone, and must still count as
  // already changed.
  write_file("C:\\PCB\\PCBTEST.BAT", "@echo off\r\nc:\\bbs\\dupe\\vextrel.exe -a%1 x\r\n");
  MemoryConsole con("y");
  EXPECT_EQ(patch_pcbtest(con, state_), PatchResult::already);
  EXPECT_TRUE(con.keys_left());
}

TEST_F(PcbtestTest, StartedFromAnotherDirectoryItAsksAgainAndAddsASecondPair) {
  write_file("C:\\PCB\\PCBTEST.BAT", read_golden("pcbtest_after.bat"));
  SetupState other;
  // Only program_dir differs here. The marker becomes C:\OTHER\VEXTREL, which the file does not
  // contain although it already calls the checker in C:\BBS\DUPE.
  other.program_dir = "C:\\OTHER";
  MemoryConsole con("Y");
  EXPECT_EQ(patch_pcbtest(con, other), PatchResult::changed);
  const std::string bat = read_file("C:\\PCB\\PCBTEST.BAT");
  EXPECT_NE(bat.find("C:\\BBS\\DUPE\\VEXTREL.EXE"), std::string::npos);
  EXPECT_NE(bat.find("C:\\OTHER\\VEXTREL.EXE"), std::string::npos);
  // The second pair goes around the whole earlier text, so its head block comes first again.
  EXPECT_TRUE(bat.starts_with("@ECHO OFF\r\nrem *** BEGIN - Added by Vextrel ***\r\n"));
}

TEST_F(PcbtestTest, AFileThatCannotBeReadIsReportedWithoutAQuestion) {
  // Held by another program: whether it was changed already cannot be told, and saying
  // nothing would leave the sysop believing that uploads are checked.
  write_file("C:\\PCB\\PCBTEST.BAT", "@echo off\r\n");
  // A holder with deny_none forbids others nothing, but it has the file open for update, and that
  // too must end in failed.
  for (const Share share : {Share::deny_read_write, Share::deny_none}) {
    FileStream holder;
    ASSERT_EQ(holder.open("C:\\PCB\\PCBTEST.BAT", OpenMode::update, share), DosError::ok);
    MemoryConsole con("y");
    EXPECT_EQ(patch_pcbtest(con, state_), PatchResult::failed);
    EXPECT_TRUE(con.keys_left());
    (void)holder.close();
    EXPECT_EQ(read_file("C:\\PCB\\PCBTEST.BAT"), "@echo off\r\n");
    EXPECT_FALSE(exists("C:\\PCB\\PCBTEST.OLD"));
  }
}

// Fails the creation of one file (by the end of its host path), as a full or locked
// directory would.
class FailingCreateHost : public ForwardingHostCalls {
 public:
  FailingCreateHost(std::string suffix, int flag)
      : ForwardingHostCalls(posix_host()), suffix_(std::move(suffix)), flag_(flag) {}
  int open(const char* path, int flags, mode_t mode) override {
    // An open fails when it has all the bits of flag_ and the path ends in suffix_. With O_CREAT,
    // opens that do not create still go through; with 0 the mask test is true for any flags, so
    // the path alone decides.
    if ((flags & flag_) == flag_ && std::string_view(path).ends_with(suffix_)) {
      // Callers of open() learn the reason from errno, so it is set along with the -1.
      errno = EACCES;
      return -1;
    }
    return ForwardingHostCalls::open(path, flags, mode);
  }

 private:
  std::string suffix_;
  int flag_;
};

// The files beside the batch file after a change that failed: the batch file and any
// PCBTEST.OLD as they were, and no temporary file left.
void expect_untouched(const PcbtestTest& t, const std::string& bat, const std::string* old) {
  EXPECT_EQ(t.read_file("C:\\PCB\\PCBTEST.BAT"), bat);
  // A null old means that there was no PCBTEST.OLD before, so a failed change must not leave one
  // behind.
  if (old) {
    EXPECT_EQ(t.read_file("C:\\PCB\\PCBTEST.OLD"), *old);
  } else {
    EXPECT_FALSE(t.exists("C:\\PCB\\PCBTEST.OLD"));
  }
  EXPECT_FALSE(t.exists("C:\\PCB\\PCBTEST.BA~"));
  EXPECT_FALSE(t.exists("C:\\PCB\\PCBTEST.OL~"));
}

TEST_F(PcbtestTest, WhenTheNewFileCannotBeCreatedTheBatchFileStaysAsItWas) {
  write_file("C:\\PCB\\PCBTEST.BAT", "@echo off\r\n");
  FailingCreateHost failing("/PCB/PCBTEST.BA~", O_CREAT);
  {
    // The scope ends before the checks, so that they look at the drive without the failing host in
    // between.
    HostCallsScope scope(failing);
    EXPECT_EQ(rewrite_pcbtest("C:\\PCB\\PCBTEST.BAT", "C:\\BBS\\DUPE"), PatchResult::failed);
  }
  expect_untouched(*this, "@echo off\r\n", nullptr);
}

TEST_F(PcbtestTest, WhenTheCopyCannotBeMadeTheBatchFileStaysAsItWas) {
  write_file("C:\\PCB\\PCBTEST.BAT", "@echo off\r\n");
  FailingCreateHost failing("/PCB/PCBTEST.OL~", 0);   // every open of the copy fails
  {
    HostCallsScope scope(failing);
    EXPECT_EQ(rewrite_pcbtest("C:\\PCB\\PCBTEST.BAT", "C:\\BBS\\DUPE"), PatchResult::failed);
  }
  expect_untouched(*this, "@echo off\r\n", nullptr);
}

TEST_F(PcbtestTest, WhenTheRenameIsRefusedNothingChanges) {
  write_file("C:\\PCB\\PCBTEST.BAT", "@echo off\r\n");
  make_dir("C:\\PCB\\PCBTEST.OLD");   // a directory is no file to delete, and blocks the name
  // Only the batch file is compared afterwards: expect_untouched wants PCBTEST.OLD to be a file or
  // absent, and here it is a directory.
  EXPECT_EQ(rewrite_pcbtest("C:\\PCB\\PCBTEST.BAT", "C:\\BBS\\DUPE"), PatchResult::failed);
  EXPECT_EQ(read_file("C:\\PCB\\PCBTEST.BAT"), "@echo off\r\n");
}

TEST_F(PcbtestTest, AReadOnlyBatchFileOrCopyRefusesTheChange) {
  // Each file is protected in turn, because the change replaces both; one that may not be replaced
  // is enough to refuse it all.
  for (const char* read_only : {"C:\\PCB\\PCBTEST.OLD", "C:\\PCB\\PCBTEST.BAT"}) {
    write_file("C:\\PCB\\PCBTEST.BAT", "@echo off\r\n");
    write_file("C:\\PCB\\PCBTEST.OLD", "the sysop's copy");
    ASSERT_EQ(set_attributes(read_only, attr::read_only), DosError::ok);
    EXPECT_EQ(rewrite_pcbtest("C:\\PCB\\PCBTEST.BAT", "C:\\BBS\\DUPE"), PatchResult::failed)
        << read_only;
    const std::string old = "the sysop's copy";
    expect_untouched(*this, "@echo off\r\n", &old);
    // Cleared again so that the next round starts with just the other file read-only.
    ASSERT_EQ(set_attributes(read_only, 0), DosError::ok);
  }
}

TEST_F(PcbtestTest, AFullDiskLeavesTheBatchFileAndItsCopyAsTheyWere) {
  write_file("C:\\PCB\\PCBTEST.BAT", read_golden("pcbtest_before.bat"));
  write_file("C:\\PCB\\PCBTEST.OLD", "an older copy");
  vx::test::FullDiskHost full;
  {
    HostCallsScope scope(full);
    EXPECT_EQ(rewrite_pcbtest("C:\\PCB\\PCBTEST.BAT", "C:\\BBS\\DUPE"), PatchResult::failed);
  }
  const std::string old = "an older copy";
  expect_untouched(*this, read_golden("pcbtest_before.bat"), &old);
}

TEST_F(PcbtestTest, TemporaryFilesOfAnEarlierRunAreReplaced) {
  write_file("C:\\PCB\\PCBTEST.BAT", read_golden("pcbtest_before.bat"));
  // Both temporary names are taken by unrelated text; none of it may reach the results, and both
  // names must be gone after success.
  write_file("C:\\PCB\\PCBTEST.BA~", "left by a run that was killed");
  write_file("C:\\PCB\\PCBTEST.OL~", "left by a run that was killed");
  EXPECT_EQ(rewrite_pcbtest("C:\\PCB\\PCBTEST.BAT", "C:\\BBS\\DUPE"), PatchResult::changed);
  EXPECT_EQ(visible(read_file("C:\\PCB\\PCBTEST.BAT")), visible(read_golden("pcbtest_after.bat")));
  EXPECT_EQ(read_file("C:\\PCB\\PCBTEST.OLD"), read_golden("pcbtest_before.bat"));
  EXPECT_FALSE(exists("C:\\PCB\\PCBTEST.BA~"));
  EXPECT_FALSE(exists("C:\\PCB\\PCBTEST.OL~"));
}

// Whatever host call fails, once or from some call on (as when the machine stops), the batch
// file is the old one or the new one, whole, and when it is the new one PCBTEST.OLD holds the
// old one byte for byte; a failure says so.
TEST_F(PcbtestTest, EveryFailedCallLeavesTheOldOrTheNewBatchFile) {
  using vx::test::Fault;
  const std::string before = read_golden("pcbtest_before.bat");
  const std::string after = read_golden("pcbtest_after.bat");
  for (const Fault fault : {Fault::only_nth, Fault::nth_and_after}) {
    bool reached_the_end = false;
    // The failing call moves one further each round. If a change made 30 host calls, rounds 1 to
    // 30 would each meet the failure and round 31 would not, which ends the loop.
    for (int n = 1; n <= 200 && !reached_the_end; ++n) {
      for (const char* name : {"PCBTEST.BAT", "PCBTEST.OLD", "PCBTEST.BA~", "PCBTEST.OL~"}) {
        // A failed round may leave temporary files, so all four names are cleared first; remove()
        // on a missing file is no error.
        std::filesystem::remove(host_path(std::string("C:\\PCB\\") + name));
      }
      write_file("C:\\PCB\\PCBTEST.BAT", before);
      write_file("C:\\PCB\\PCBTEST.OLD", "an older copy");
      vx::test::FaultyHost faulty(n, fault);
      PatchResult result;
      {
        HostCallsScope scope(faulty);
        result = rewrite_pcbtest("C:\\PCB\\PCBTEST.BAT", "C:\\BBS\\DUPE");
      }
      // No hit means that the change finished in fewer than n calls, so every position has been
      // tried.
      reached_the_end = !faulty.hit();
      const std::string label = (fault == Fault::only_nth ? "only call " : "from call ") + std::to_string(n);
      const std::string bat = read_file("C:\\PCB\\PCBTEST.BAT");
      const std::string old = read_file("C:\\PCB\\PCBTEST.OLD");
      if (result == PatchResult::changed) {
        EXPECT_EQ(bat, after) << label;
        EXPECT_EQ(old, before) << label;
      } else {
        EXPECT_EQ(result, PatchResult::failed) << label;
        // This is stricter than old or new: once the new batch file is in place, the result may no
        // longer be failed.
        EXPECT_EQ(bat, before) << label << ": a failed change changed the batch file";
        // Both contents are allowed because PCBTEST.OLD has to be replaced before the batch file
        // is, and a failure can fall between the two.
        EXPECT_TRUE(old == "an older copy" || old == before) << label << ": " << old;
      }
    }
    // Without this check, a change that needs more than 200 calls would pass with its later calls
    // untested.
    EXPECT_TRUE(reached_the_end) << "more host calls than the test tries";
  }
}

}  // namespace
}  // namespace vx::setup
