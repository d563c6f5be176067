// A run whose one change rewrites a bucket record that straddles a 4 KiB page boundary of
// DUPE.IDX closes cleanly, and the power is cut before the disk holds both of the record's
// pages (tests/support/power_cut_host.h: everything else the run wrote reached the disk).
// The commit record must name both pages, so that the open after the reboot finds one of
// them missing and rolls the run back: whichever page is lost, the store is then the one
// before the run, never a record that is half new. With both pages kept the run stays.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

#include "checker/database/slot_hash.h"
#include "store_fixture.h"
#include "tests/support/power_cut_host.h"

namespace vx {
namespace {

using test::kKeepEverything;
using test::kPageBytes;
using test::kPowerCutStatus;
using test::PowerCutHost;

constexpr std::uint32_t kBaseKeys = 1500;     // the store before the run: some 15 KiB of records
constexpr std::uint32_t kCandidates = 500;    // keys tried for the run's one insertion
constexpr std::int64_t kPage = static_cast<std::int64_t>(kPageBytes);

std::uint32_t crc_of_key(std::uint32_t key) { return key * 0x9E3779B1u; }

std::uint32_t u32_at(const Bytes& bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 |
         std::uint32_t{bytes[at + 2]} << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

// Where the record of the bucket that serves `crc` lies in DUPE.IDX, [first, second).
std::pair<std::int64_t, std::int64_t> record_of(const StoreBytes& store, std::uint32_t crc) {
  const auto slot = static_cast<std::size_t>(slot_of(crc, store.izx[0]));
  const std::size_t begin = u32_at(store.ixx, 4 * slot);
  std::size_t at = begin + 1;
  const std::size_t keys = store.idx[at++];
  at += 4 * keys;
  for (std::size_t i = 0; i < keys; ++i) at += 1 + 4 * std::size_t{store.idx[at]};
  return {static_cast<std::int64_t>(begin), static_cast<std::int64_t>(at)};
}

class StoreTornRecord : public StoreTest {
 protected:
  // The store before the run: keys 1..kBaseKeys, stored by a run that finished, so that a
  // retired journal waits to be written over.
  void SetUp() override {
    for (const auto& [from, to] : {std::pair<std::uint32_t, std::uint32_t>{1, kBaseKeys}, {1, 0}}) {
      DupeDatabase db;
      ASSERT_EQ(dupe_db_open(base(), db, 'w'), 0);
      for (std::uint32_t key = from; key <= to; ++key) dupe_db_insert(db, crc_of_key(key), key);
      dupe_db_close(db);
    }
    before_files_ = directory_files();
    before_ = store_bytes();
    ASSERT_TRUE(verify_store(before_).ok);
  }

  // The first key whose insertion rewrites its bucket's record across a page boundary, without
  // a split: the run then writes nothing else to DUPE.IDX, so no other range of the commit
  // record covers either page. Leaves the store after that run in after_ (and the directory
  // as it was before).
  std::uint32_t find_straddling_key() {
    const std::int64_t buckets = verify_store(before_).facts.buckets;
    for (std::uint32_t key = kBaseKeys + 1; key <= kBaseKeys + kCandidates; ++key) {
      put_directory(before_files_);
      insert_and_close(key);
      after_ = store_bytes();
      record_ = record_of(after_, crc_of_key(key));
      const bool straddles = record_.first / kPage != (record_.second - 1) / kPage;
      if (straddles && verify_store(after_).facts.buckets == buckets) {
        put_directory(before_files_);
        return key;
      }
    }
    ADD_FAILURE() << "no key of " << kCandidates << " gives a record across a page boundary";
    return 0;
  }

  void insert_and_close(std::uint32_t key) const {
    DupeDatabase db;
    ASSERT_EQ(dupe_db_open(base(), db, 'w'), 0);
    dupe_db_insert(db, crc_of_key(key), key);
    dupe_db_close(db);
  }

  // In a child, on the store before the run: the run that inserts `key` and closes, then the
  // power cut, losing page `lost_page` of DUPE.IDX (-1: losing nothing). The child's status.
  int run_and_cut(std::uint32_t key, std::int64_t lost_page) const {
    put_directory(before_files_);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      PowerCutHost power(posix_host(), root(), "boot-of-the-run");
      {
        HostCallsScope scope(power);
        insert_and_close(key);
      }
      if (!power.unmodelled().empty()) _exit(4);
      if (lost_page < 0) power.cut_now(kKeepEverything);
      power.cut_now_losing_page("DUPE.IDX", lost_page);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // The open of the next boot and a close; the store they leave.
  StoreBytes reboot() const {
    OtherBootHost boot("boot-after-the-cut");
    HostCallsScope scope(boot);
    DupeDatabase db;
    EXPECT_EQ(dupe_db_open(base(), db, 'w'), 0);
    dupe_db_close(db);
    return store_bytes();
  }

  std::map<std::string, Bytes> before_files_;
  StoreBytes before_, after_;
  std::pair<std::int64_t, std::int64_t> record_;   // the rewritten record in after_
};

TEST_F(StoreTornRecord, ARecordWithOnlyOneOfItsPagesOnDiskRollsTheRunBack) {
  const std::uint32_t key = find_straddling_key();
  ASSERT_NE(key, 0u);
  const std::int64_t first_page = record_.first / kPage;
  const std::string record = "the record [" + std::to_string(record_.first) + ", " +
                             std::to_string(record_.second) + ")";
  for (const std::int64_t lost : {first_page + 1, first_page}) {
    const std::string where = record + ", page " + std::to_string(lost) + " lost";
    ASSERT_EQ(run_and_cut(key, lost), kPowerCutStatus) << where;
    // The cut took the page away: the disk holds the run's bytes but for that page.
    const Bytes left = file("DUPE.IDX");
    ASSERT_EQ(left.size(), after_.idx.size()) << where;
    const auto page = [&](const Bytes& idx) {
      const auto from = static_cast<std::size_t>(lost * kPage);
      const std::size_t to = std::min(from + kPageBytes, idx.size());
      return Bytes(idx.begin() + static_cast<std::ptrdiff_t>(from),
                   idx.begin() + static_cast<std::ptrdiff_t>(to));
    };
    ASSERT_NE(page(left), page(after_.idx)) << where;
    const StoreBytes now = reboot();
    const CheckResult check = verify_store(now);
    EXPECT_TRUE(check.ok) << where << ": " << check.message;
    EXPECT_TRUE(same_store(now, before_))
        << where << ": the run was not rolled back\n" << dump_store(now);
    EXPECT_FALSE(exists("DUPE.JNL")) << where;
  }
  // Both pages on disk: the run is there to stay.
  ASSERT_EQ(run_and_cut(key, -1), kPowerCutStatus);
  EXPECT_TRUE(same_store(reboot(), after_)) << record << ", both pages kept";
}

}  // namespace
}  // namespace vx
