// Power cuts during a run, its close and the open after it (which finishes that run),
// drawn from a model of what a disk keeps of unsynced writes (tests/support/power_cut_host.h):
// after the reboot the open finds a store that verifies and that is exactly the store before
// the cut run or after it, never a mix; and a run whose close returned and whose next open
// finished is never lost. The runs follow each other as the checker's do, each journal
// written over the blocks of the one retired before it (DUPE.JN~).
//
// The model, in short: a file keeps what it held at its last fsync plus any of the 4 KiB
// pages written since, with its old or its new length; the directory keeps its names at its
// last fsync plus a prefix of the name changes since, in order, as ext4's journal commits
// them. Each cut point is tried with the two ends (nothing unsynced kept; everything kept, as
// after a kill) and a few seeded picks in between.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "store_fixture.h"
#include "tests/support/power_cut_host.h"

namespace vx {
namespace {

using test::kKeepEverything;
using test::kKeepNothing;
using test::kPowerCutStatus;
using test::PowerCutHost;

constexpr const char* kBootOfTheRuns = "boot-of-the-runs";
constexpr const char* kBootOfTheRecovery = "boot-of-the-recovery";
constexpr const char* kBootAfterTheCut = "boot-after-the-cut";

struct Batch {
  std::uint32_t from, to;   // keys stored by the run, both included
};

// The store the runs start from holds keys 1..1500: some 15 KiB of records over 32 slots.
constexpr std::uint32_t kBaseKeys = 1500;
// Random picks of the model at every cut point, besides its two ends.
constexpr std::uint32_t kRandomPicks = 3;

std::uint32_t crc_of_key(std::uint32_t key) { return key * 0x9E3779B1u; }

// Where the runs' changes begin and end, as counted by the double.
struct Marks {
  std::vector<long> close_start;   // [r]: changes before the close of run r + 1
  std::vector<long> open_end;      // [r]: changes once the open of run r + 1 returned
};

void insert_batch(DupeDatabase& db, const Batch& batch) {
  for (std::uint32_t key = batch.from; key <= batch.to; ++key) dupe_db_insert(db, crc_of_key(key), key);
}

// Opens the store, stores a batch, closes. false when the open fails.
bool run_batch(const Batch& batch, const PowerCutHost& power, Marks* marks, int index) {
  DupeDatabase db;
  if (dupe_db_open("C:\\DUPE", db, 'w') != 0) return false;
  if (marks) marks->open_end[index] = power.changes();
  insert_batch(db, batch);
  if (marks) marks->close_start[index] = power.changes();
  dupe_db_close(db);
  return true;
}

class StorePowerCut : public StoreTest {
 protected:
  // Makes the store the runs start from (none, or keys 1..kBaseKeys stored and the run that
  // stored them finished, so that a retired journal waits to be written over), then runs
  // `runs` once without a cut: counting their changes, keeping the store after each.
  void prepare(bool base_store, std::vector<Batch> runs) {
    runs_ = std::move(runs);
    marks_.close_start.assign(runs_.size(), 0);
    marks_.open_end.assign(runs_.size(), 0);
    if (base_store) {
      for (const Batch& batch : {Batch{1, kBaseKeys}, Batch{1, 0}}) {
        DupeDatabase db;
        ASSERT_EQ(dupe_db_open(base(), db, 'w'), 0);
        insert_batch(db, batch);
        dupe_db_close(db);
      }
      ASSERT_FALSE(exists("DUPE.JNL"));
      ASSERT_TRUE(exists("DUPE.JN~"));
      states_.push_back(store_bytes());
    } else {
      // No store: the open after a cut that kept none of it makes a new one.
      states_.push_back({{0, 0}, {0, 0, 0, 0}, cat({{0, 0, 0, 0, 0}, le32(0xFFFFFFFFu), le32(0xFFFFFFFFu)})});
    }
    baseline_ = directory_files();
    PowerCutHost power(posix_host(), root(), kBootOfTheRuns);
    {
      HostCallsScope scope(power);
      for (std::size_t r = 0; r < runs_.size(); ++r) {
        ASSERT_TRUE(run_batch(runs_[r], power, &marks_, static_cast<int>(r)));
        states_.push_back(store_bytes());
      }
    }
    ASSERT_TRUE(power.unmodelled().empty()) << power.unmodelled().front();
    log_ = power.log();
    for (const StoreBytes& state : states_) {
      const CheckResult check = verify_store(state);
      ASSERT_TRUE(check.ok) << check.message;
    }
  }
  // The runs of the tests on a store of some size: the first changes records on most pages of
  // DUPE.IDX, the third doubles the directory (DUPE.IXX replaced through TEMPHASH.~~~).
  void prepare_runs_on_a_store() {
    prepare(true, {{1501, 1540}, {1541, 1560}, {1561, 1760}, {1761, 1800}, {1801, 1820}});
    ASSERT_GT(states_[1].idx.size(), 3 * test::kPageBytes);
    ASSERT_GT(states_[3].izx[0], states_[2].izx[0]) << "the third run doubles the directory";
    ASSERT_EQ(states_[2].izx[0], states_[1].izx[0]);
  }

  void reset() const { put_directory(baseline_); }

  // In a child, from the store before the runs: runs 1..target whole, then the open of the
  // next run and its insertions, with the power cut before change `cut_at` (or after all of
  // that, when the work makes fewer changes). Returns the child's exit status.
  int run_and_cut(int target, long cut_at, std::uint32_t seed) const {
    reset();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      PowerCutHost power(posix_host(), root(), kBootOfTheRuns);
      power.arm(cut_at, seed);
      HostCallsScope scope(power);
      for (int r = 0; r < target; ++r)
        if (!run_batch(runs_[static_cast<std::size_t>(r)], power, nullptr, r)) _exit(3);
      DupeDatabase db;
      if (dupe_db_open(base(), db, 'w') != 0) _exit(3);
      insert_batch(db, runs_[static_cast<std::size_t>(target)]);
      if (!power.unmodelled().empty()) _exit(4);
      power.cut_now(seed);   // before anything of this run's close
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // In a child, on the files a cut left: the open of the next boot (which finishes or rolls
  // back the cut run) and a close, with the power cut before change `cut_at` (or after both).
  int recover_and_cut(long cut_at, std::uint32_t seed) const {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      PowerCutHost power(posix_host(), root(), kBootOfTheRecovery);
      power.arm(cut_at, seed);
      HostCallsScope scope(power);
      {
        DupeDatabase db;
        if (dupe_db_open(base(), db, 'w') != 0) _exit(3);
        dupe_db_close(db);
      }
      if (!power.unmodelled().empty()) _exit(4);
      power.cut_now(seed);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  // The changes of that open and close, counted without a cut; the files are put back after.
  long recovery_changes() {
    const std::map<std::string, Bytes> files = directory_files();
    PowerCutHost power(posix_host(), root(), kBootOfTheRecovery);
    {
      HostCallsScope scope(power);
      DupeDatabase db;
      EXPECT_EQ(dupe_db_open(base(), db, 'w'), 0);
      dupe_db_close(db);
    }
    EXPECT_TRUE(power.unmodelled().empty());
    put_directory(files);
    return power.changes();
  }

  // After the reboot: the open finishes or rolls back the cut run; the store then verifies
  // and is one of `allowed` (indexes into states_). Returns the index it equals, -1 if none.
  int reboot_and_check(const std::vector<int>& allowed, const std::string& where) {
    {
      OtherBootHost boot(kBootAfterTheCut);
      HostCallsScope scope(boot);
      DupeDatabase db;
      EXPECT_EQ(dupe_db_open(base(), db, 'w'), 0) << where;
      dupe_db_close(db);
    }
    EXPECT_FALSE(exists("DUPE.JNL")) << where;
    const StoreBytes now = store_bytes();
    const CheckResult check = verify_store(now);
    EXPECT_TRUE(check.ok) << where << ": " << check.message;
    for (int state : allowed)
      if (same_store(now, states_[static_cast<std::size_t>(state)])) return state;
    ADD_FAILURE() << where << ": the store is neither of the allowed states\n" << dump_store(now);
    return -1;
  }

  // What change n was in the reference, in words.
  std::string change_name(long n) const {
    if (n < 1 || n > static_cast<long>(log_.size())) return "no change";
    return log_[static_cast<std::size_t>(n - 1)];
  }

  // Cuts the power at every change of run `target` (1-based) once its open has returned (a
  // doubling writes the journal and replaces DUPE.IXX while the run stores), of its close and
  // of the next open, and once that open has returned; each with the model's two ends and a
  // few random picks. `from_the_start`: from the first change of all (the first run's open).
  void cut_everywhere_around(int target, bool from_the_start = false) {
    const auto index = static_cast<std::size_t>(target - 1);
    const long first = from_the_start ? 1 : marks_.open_end[index] + 1;
    const long last = marks_.open_end[index + 1] + 1;
    ASSERT_GT(last - first, 6);
    int kept = 0;
    int lost = 0;
    for (long n = first; n <= last; ++n) {
      for (std::uint32_t pick = 0; pick < 2 + kRandomPicks; ++pick) {
        const std::uint32_t seed = pick < 2 ? pick : static_cast<std::uint32_t>(1000 * n + pick);
        const std::string where = "run " + std::to_string(target) + ", cut before change " + std::to_string(n) +
                                  " (" + change_name(n) + "; cuts from " + std::to_string(first) +
                                  ", next open done at " + std::to_string(last - 1) + "), pick " +
                                  std::to_string(seed);
        ASSERT_EQ(run_and_cut(target, n, seed), kPowerCutStatus) << where;
        // Once the next open has returned, the run is on disk to stay.
        const std::vector<int> allowed =
            n == last ? std::vector<int>{target} : std::vector<int>{target - 1, target};
        const int state = reboot_and_check(allowed, where);
        ASSERT_GE(state, 0);
        (state == target ? kept : lost) += 1;
      }
    }
    // Both outcomes happen: the cuts really take unsynced writes away, and really keep them.
    EXPECT_GT(kept, 0);
    EXPECT_GT(lost, 0);
  }

  // The power is cut at every change of run `target`'s close and of the next open (by turns
  // with the model's two ends and a random pick); then the open of the next boot, which
  // finishes or rolls back that run, is cut at each of its changes in turn. After a third
  // boot the store is what that open gives when the power holds until it has returned: the
  // recovery writes nothing that a cut can turn into another state.
  void cut_the_recovery_too(int target) {
    const auto index = static_cast<std::size_t>(target - 1);
    const long first = marks_.close_start[index] + 1;
    const long last = marks_.open_end[index + 1];
    std::set<int> outcomes;
    long recoveries = 0;
    for (long n = first; n <= last; ++n) {
      const auto pick = static_cast<std::uint32_t>(n % 3 == 2 ? 7 * n + 5 : n % 3);
      const std::string cut = "run " + std::to_string(target) + ", cut before change " + std::to_string(n) +
                              " (" + change_name(n) + "), pick " + std::to_string(pick);
      ASSERT_EQ(run_and_cut(target, n, pick), kPowerCutStatus) << cut;
      const std::map<std::string, Bytes> left = directory_files();
      const long total = recovery_changes();
      // The recovery done, then the power cut, keeping nothing that was not synced.
      ASSERT_EQ(recover_and_cut(0, kKeepNothing), kPowerCutStatus) << cut;
      const int expected = reboot_and_check({target - 1, target}, cut + ", the recovery done");
      ASSERT_GE(expected, 0);
      outcomes.insert(expected);
      for (long m = 1; m <= total; ++m) {
        put_directory(left);
        const auto second = static_cast<std::uint32_t>(m % 3 == 2 ? 1000 * m + n : m % 3);
        const std::string where = cut + "; recovery cut before its change " + std::to_string(m) + " of " +
                                  std::to_string(total) + ", pick " + std::to_string(second);
        ASSERT_EQ(recover_and_cut(m, second), kPowerCutStatus) << where;
        ASSERT_EQ(reboot_and_check({expected}, where), expected);
        ++recoveries;
      }
    }
    EXPECT_GT(recoveries, 0);
    // The cuts lead to both a run kept and a run rolled back.
    EXPECT_EQ(outcomes, (std::set<int>{target - 1, target}));
  }

  std::vector<Batch> runs_;
  std::map<std::string, Bytes> baseline_;
  std::vector<StoreBytes> states_;   // [0] before the runs, [r] after run r
  Marks marks_;
  std::vector<std::string> log_;     // the reference's changes, in words
};

TEST_F(StorePowerCut, AroundTheFirstRun) {
  prepare_runs_on_a_store();
  cut_everywhere_around(1);
}
TEST_F(StorePowerCut, AroundASmallRunAfterAnother) {
  prepare_runs_on_a_store();
  cut_everywhere_around(2);
}
TEST_F(StorePowerCut, AroundARunThatDoublesTheDirectory) {
  prepare_runs_on_a_store();
  cut_everywhere_around(3);
}
TEST_F(StorePowerCut, AroundARunAfterADoubling) {
  prepare_runs_on_a_store();
  cut_everywhere_around(4);
}
TEST_F(StorePowerCut, InTheCloseAndAgainInTheOpenOfTheNextBoot) {
  prepare_runs_on_a_store();
  cut_the_recovery_too(2);
}
TEST_F(StorePowerCut, InTheCloseOfADoublingAndAgainInTheOpenOfTheNextBoot) {
  prepare_runs_on_a_store();
  cut_the_recovery_too(3);
}
TEST_F(StorePowerCut, ARestoredBackupIsNeverWrittenByTheJournalWhereverTheOpenIsCut) {
  // The store after the first run restored over the store of the fifth, whose journal stays:
  // the next open sets the journal aside (a rename that never replaces a file, and a sync of
  // the directory) and takes the backup as it is. Cut at each change of that open and its
  // close: after the reboot the store is the backup, the journal was never applied, and it is
  // set aside (under a second name too, when the cut came between the new name and the
  // removal of the old one), never changed.
  prepare_runs_on_a_store();
  const Bytes journal = file("DUPE.JNL");
  const StoreBytes& backup = states_[1];
  put_file("DUPE.IDX", backup.idx);
  put_file("DUPE.IXX", backup.ixx);
  put_file("DUPE.IZX", backup.izx);
  const std::map<std::string, Bytes> restored = directory_files();
  const long total = recovery_changes();
  ASSERT_GT(total, 2);
  int twice = 0;
  for (long m = 1; m <= total + 1; ++m) {
    for (std::uint32_t pick : {kKeepNothing, kKeepEverything, static_cast<std::uint32_t>(100 + m)}) {
      put_directory(restored);
      const std::string where = "open cut before its change " + std::to_string(m) + " of " + std::to_string(total) +
                                ", pick " + std::to_string(pick);
      ASSERT_EQ(recover_and_cut(m, pick), kPowerCutStatus) << where;
      ASSERT_EQ(reboot_and_check({1}, where), 1);
      EXPECT_EQ(file("DUPE.J01"), journal) << where;
      EXPECT_TRUE(!exists("DUPE.J02") || file("DUPE.J02") == journal) << where;
      EXPECT_FALSE(exists("DUPE.J03")) << where;
      twice += exists("DUPE.J02");
    }
  }
  EXPECT_GT(twice, 0) << "a cut kept the new name and the old one";
}

TEST_F(StorePowerCut, AnywhereInTheRunThatCreatesTheStore) {
  // From the first change of the first run ever (the store's creation, committed on its own)
  // through its close and the next open: after the reboot the store is the first run's, or a
  // new, empty one.
  prepare(false, {{1, 300}, {301, 340}});
  cut_everywhere_around(1, true);
}

}  // namespace
}  // namespace vx
