// Power cuts during the PCBTEST.BAT change, drawn from a model of what a disk keeps of
// unsynced writes and name changes (tests/support/power_cut_host.h): after the reboot
// PCBTEST.BAT is the old batch file or the new one, whole; whenever it is the new one,
// PCBTEST.OLD holds the old one byte for byte; PCBTEST.OLD is otherwise the copy it was; and a
// change that returned is never lost. Each cut point is tried with the model's two ends
// (nothing unsynced kept; everything kept, as after a kill) and a few seeded picks between.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "platform/host_calls.h"
#include "setup/pcbtest.h"
#include "tests/setup/golden_file.h"
#include "tests/support/power_cut_host.h"
#include "tests/support/temp_drive.h"

namespace vx::setup {
namespace {

namespace fs = std::filesystem;
using testing::read_golden;
using vx::test::kKeepEverything;
using vx::test::kKeepNothing;
using vx::test::kPowerCutStatus;
using vx::test::PowerCutHost;

constexpr const char* kBatch = "C:\\PCB\\PCBTEST.BAT";
constexpr const char* kOlderCopy = "an older copy\r\n";

class PcbtestPowerCut : public vx::test::TempDrive {
 protected:
  PcbtestPowerCut() {
    make_dir("C:\\PCB");
    directory_ = host_path("C:\\PCB");
  }
  // The directory as the change starts: the old batch file and an older PCBTEST.OLD.
  void reset() const {
    for (const fs::directory_entry& entry : fs::directory_iterator(directory_)) fs::remove(entry.path());
    write_file(kBatch, read_golden("pcbtest_before.bat"));
    write_file("C:\\PCB\\PCBTEST.OLD", kOlderCopy);
  }
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> out;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory_)) {
      std::ifstream in(entry.path(), std::ios::binary);
      out[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return out;
  }
  // In a child: the change with the power cut before change `cut_at`, or after the whole
  // change when it makes fewer. Returns the child's exit status.
  int change_and_cut(long cut_at, std::uint32_t seed) const {
    reset();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      PowerCutHost power(posix_host(), directory_, "boot");
      power.arm(cut_at, seed);
      HostCallsScope scope(power);
      const PatchResult result = rewrite_pcbtest(kBatch, "C:\\BBS\\DUPE");
      if (!power.unmodelled().empty()) _exit(4);
      if (result != PatchResult::changed) _exit(5);
      power.cut_now(seed);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string directory_;
};

TEST_F(PcbtestPowerCut, ACutAtAnyMomentLeavesTheOldOrTheNewBatchFileWhole) {
  const std::string before = read_golden("pcbtest_before.bat");
  const std::string after = read_golden("pcbtest_after.bat");
  reset();
  long total = 0;
  {
    PowerCutHost power(posix_host(), directory_, "boot");
    HostCallsScope scope(power);
    ASSERT_EQ(rewrite_pcbtest(kBatch, "C:\\BBS\\DUPE"), PatchResult::changed);
    ASSERT_TRUE(power.unmodelled().empty()) << power.unmodelled().front();
    total = power.changes();
  }
  ASSERT_GT(total, 4);
  for (long cut = 1; cut <= total + 1; ++cut) {
    for (const std::uint32_t seed : {kKeepNothing, kKeepEverything, 2u, 3u, 4u}) {
      const std::string label = "cut before change " + std::to_string(cut) + ", seed " + std::to_string(seed);
      ASSERT_EQ(change_and_cut(cut, seed), kPowerCutStatus) << label;
      std::map<std::string, std::string> disk = files();
      ASSERT_TRUE(disk.count("PCBTEST.BAT")) << label << ": no batch file";
      ASSERT_TRUE(disk.count("PCBTEST.OLD")) << label << ": no PCBTEST.OLD";
      const std::string& bat = disk["PCBTEST.BAT"];
      const std::string& old = disk["PCBTEST.OLD"];
      EXPECT_TRUE(bat == before || bat == after) << label << ": " << bat;
      if (bat == after) {
        EXPECT_EQ(old, before) << label;
      }
      EXPECT_TRUE(old == kOlderCopy || old == before) << label << ": " << old;
      if (cut > total) {
        EXPECT_EQ(bat, after) << label << ": a finished change was lost";
      }
      for (const auto& [name, bytes] : disk) {
        EXPECT_TRUE(name == "PCBTEST.BAT" || name == "PCBTEST.OLD" || name == "PCBTEST.BA~" ||
                    name == "PCBTEST.OL~")
            << label << ": " << name;
      }
    }
  }
}

}  // namespace
}  // namespace vx::setup
