// Launching when something goes wrong around the swap: a full disk, media that fail while
// the stream is written or read back, a child that leaves memory occupied.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "checker/runner/exec_with_swap.h"
#include "checker/runner/run_program.h"
#include "checker/runner/swap_layout.h"
#include "checker/runner/swap_medium.h"
#include "tests/checker/runner/swap_fixture.h"

namespace vx::runner {
namespace {

class SwapFaultsTest : public RunnerTest {
 protected:
  SwapFaultsTest() { echoargs_on_path(); }
};

// Fails every read of the swap file once the child has been started.
class FailingReadsAfterFork : public ForwardingHostCalls {
 public:
  FailingReadsAfterFork() : ForwardingHostCalls(posix_host()) {}
  pid_t fork() override {
    pid_t pid = inner().fork();
    if (pid > 0) forked = true;
    return pid;
  }
  ssize_t read(int fd, void* buffer, size_t n) override {
    // The report pipe of the child start is read first; the swap file's reads come later.
    if (forked && n > 16) {
      errno = EIO;
      return -1;
    }
    return inner().read(fd, buffer, n);
  }
  bool forked = false;
};

// Every file system looks like a network one (NFS).
class NetworkDisks : public ForwardingHostCalls {
 public:
  NetworkDisks() : ForwardingHostCalls(posix_host()) {}
  int fstatfs(int fd, struct statfs* st) override {
    int r = inner().fstatfs(fd, st);
    if (r == 0) st->f_type = 0x6969;
    return r;
  }
};

TEST_F(SwapFaultsTest, SwapFileOnAFullDiskIsDeletedAndTheRunRefused) {
  machine_with(std::nullopt, std::nullopt);
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // A file-size limit below the swap file's size stands for a disk without room.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    SwapPlan plan;
    if (!plan_swap(SWAP_KEEP_ENVIRONMENT, plan) || plan.file_bytes() <= 64 * 1024) _exit(10);
    std::uint16_t r = run_program("ECHOARGS", "", 7, 0xFFFF, nullptr);
    if (r != 0x0101) _exit(11);
    if (!listing(host_path("C:\\TMP")).empty()) _exit(12);
    // Without the advance extension the swap file is taken, and the write fails later.
    r = run_program("ECHOARGS", "", SWAP_FILE | SWAP_NO_PREALLOC, 0xFFFF, nullptr);
    if (r != 0x0502) _exit(13);
    if (!listing(host_path("C:\\TMP")).empty()) _exit(14);
    // Not extended in advance on a network drive when asked so; on a local one it still is.
    r = run_program("ECHOARGS", "", SWAP_FILE | SWAP_NO_PREALLOC_NET, 0xFFFF, nullptr);
    if (r != 0x0101) _exit(15);
    {
      NetworkDisks network;
      HostCallsScope scope(network);
      r = run_program("ECHOARGS", "", SWAP_FILE | SWAP_NO_PREALLOC_NET, 0xFFFF, nullptr);
    }
    if (r != 0x0502) _exit(16);
    if (!listing(host_path("C:\\TMP")).empty()) _exit(17);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(SwapFaultsTest, FailedWritesReleaseTheMediumBeforeTheChild) {
  struct Case {
    std::optional<std::uint32_t> ems, xms;
    bool fail_ems_map, fail_xms_move;
  };
  const Case cases[] = {
      {4096, std::nullopt, true, false},
      {std::nullopt, 4096, false, true},
  };
  for (const Case& c : cases) {
    machine_with(c.ems, c.xms);
    MachineSnapshot before = snapshot();
    if (c.fail_ems_map) dos::machine().ems()->fail_map_after = 2;
    if (c.fail_xms_move) dos::machine().xms()->fail_move_after = 2;
    ForkWatch watch(nullptr);
    HostCallsScope scope(watch);
    EXPECT_EQ(run_program("ECHOARGS", "", 7, 0xFFFF, nullptr), 0x0502);
    EXPECT_EQ(watch.forks, 0);
    EXPECT_EQ(snapshot(), before);
  }
}

TEST_F(SwapFaultsTest, NoRecordedMediumAndAShortChain) {
  Redirections none;
  recorded_medium().release();
  EXPECT_EQ(exec_with_swap(7, true, "C:\\BIN\\ECHOARGS.EXE", "", nullptr, none), 0x0500);
  // A further block that went away between the plan and the swap: the chain ends early.
  machine_with(4096, std::nullopt);
  MachineSnapshot before = snapshot();
  ASSERT_EQ(prepare_swap(SWAP_EMS | SWAP_KEEP_ENVIRONMENT, ""), MEDIUM_EMS);
  dos::McbInfo last = recorded_plan().further.back();
  dos::machine().arena().set_owner(last.data(), 0x0ABC);
  EXPECT_EQ(exec_with_swap(SWAP_EMS | SWAP_KEEP_ENVIRONMENT, true, "C:\\BIN\\ECHOARGS.EXE", "",
                           nullptr, none),
            0x0501);
  EXPECT_EQ(dos::machine().ems()->handles_in_use(), 0u);
  dos::machine().arena().set_owner(last.data(), dos::machine().psp());
  EXPECT_EQ(snapshot(), before);
}

TEST_F(SwapFaultsTest, ChildThatStaysResidentEndsTheProcessWith255) {
  machine_with(4096, std::nullopt);
  dos::MachineFaults& f = dos::machine().faults();
  f.resident_mcb = static_cast<std::uint16_t>(dos::machine().psp() + kResidentParagraphs);
  f.resident_paragraphs = 0x40;
  EXPECT_EXIT((void)run_program("ECHOARGS", "", 7, 0xFFFF, nullptr), ::testing::ExitedWithCode(255), "");
}

TEST_F(SwapFaultsTest, BlockThatCannotBeTakenBackEndsTheProcessByMedium) {
  struct Case {
    std::optional<std::uint32_t> ems, xms;
    std::uint16_t methods;
    int status;
  };
  const Case cases[] = {
      {4096, std::nullopt, SWAP_EMS, 255},
      {std::nullopt, 4096, SWAP_XMS, 0},
      {std::nullopt, std::nullopt, SWAP_FILE, 255},
  };
  for (const Case& c : cases) {
    machine_with(c.ems, c.xms);
    SwapPlan plan;
    ASSERT_TRUE(plan_swap(SWAP_KEEP_ENVIRONMENT, plan));
    dos::MachineFaults& f = dos::machine().faults();
    f.resident_mcb = plan.further.back().mcb;   // a resident program sits where it belongs
    f.resident_paragraphs = 0x10;
    EXPECT_EXIT((void)run_program("ECHOARGS", "", c.methods, 0xFFFF, nullptr),
                ::testing::ExitedWithCode(c.status), "")
        << c.methods;
    f.resident_mcb.reset();
  }
}

TEST_F(SwapFaultsTest, FailedReadBackEndsTheProcessByMedium) {
  machine_with(4096, 4096);
  EXPECT_EXIT(
      {
        ForkWatch watch([] { dos::machine().ems()->fail_map_after = 1; });
        HostCallsScope scope(watch);
        (void)run_program("ECHOARGS", "", SWAP_EMS, 0xFFFF, nullptr);
      },
      ::testing::ExitedWithCode(255), "");
  EXPECT_EXIT(
      {
        ForkWatch watch([] { dos::machine().xms()->fail_move_after = 1; });
        HostCallsScope scope(watch);
        (void)run_program("ECHOARGS", "", SWAP_XMS, 0xFFFF, nullptr);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        FailingReadsAfterFork failing;
        HostCallsScope scope(failing);
        (void)run_program("ECHOARGS", "", SWAP_FILE, 0xFFFF, nullptr);
      },
      ::testing::ExitedWithCode(255), "");
}

TEST_F(SwapFaultsTest, WithoutSwappingTheChildRunsAndNothingMoves) {
  machine_with(4096, 4096);
  MachineSnapshot before = snapshot();
  ForkWatch watch([&] {
    EXPECT_EQ(dos::machine().ems()->handles_in_use(), 0u);
    EXPECT_EQ(dos::machine().xms()->handles_in_use(), 0u);
  });
  HostCallsScope scope(watch);
  EXPECT_EQ(run_program("ECHOARGS", "", 0, 0xFFFF, nullptr), 0);
  EXPECT_EQ(run_program("ECHOARGS", "", 7, 0x0010, nullptr), 0);   // a larger block is free
  EXPECT_EQ(watch.forks, 2);
  EXPECT_EQ(snapshot(), before);
}

}  // namespace
}  // namespace vx::runner
