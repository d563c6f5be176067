// The directory grows with the keys the store holds: keys chosen to share their low bits
// stop at the bound and are not stored; random keys, as the CRC-32s of real files are, never
// come near it.
#include <gtest/gtest.h>

#include <filesystem>

#include "checker/database/directory_bound.h"
#include "checker/database/dupe_header.h"
#include "store_fixture.h"
#include "tests/support/directory_model.h"

namespace vx {
namespace {

using DirectoryBound = StoreTest;

// Keys that share their low 26 bits, as a stranger's ZIP can claim them: 64 exist.
std::uint32_t hostile(std::uint32_t k) { return k << 26; }

int depth_of(DupeDatabase& db) {
  DupeHeader header;
  EXPECT_TRUE(read_valid_header(db, header));
  return header.global_depth;
}

TEST_F(DirectoryBound, KeysSharingTheirLowBitsStopAtTheFloor) {
  open();
  for (std::uint32_t k = 0; k <= 50; ++k) insert(hostile(k), 100 + k);
  // 50 keys fill the bucket; the 51st splits it (each split moves nothing) up to 2^16
  // entries, where the doubling is refused with 50 keys stored: it is not stored.
  EXPECT_EQ(depth_of(db_), 16);
  EXPECT_TRUE(db_.notices.directory_bound);
  close();
  const StoreBytes after_first = store_bytes();
  EXPECT_EQ(after_first.ixx.size(), 4u << 16);
  const CheckResult check = verify_store(after_first);
  ASSERT_TRUE(check.ok) << check.message;
  EXPECT_EQ(check.facts.keys, 50);

  // Every later one is refused without a byte written; each run is told again.
  open();
  EXPECT_FALSE(db_.notices.directory_bound);
  for (std::uint32_t k = 51; k < 64; ++k) insert(hostile(k), 100 + k);
  EXPECT_TRUE(db_.notices.directory_bound);
  for (std::uint32_t k = 0; k < 64; ++k) {
    const std::vector<std::int32_t> want =
        k < 50 ? std::vector<std::int32_t>{1, static_cast<std::int32_t>(100 + k)} : std::vector<std::int32_t>{0};
    EXPECT_EQ(lookup(hostile(k)), want) << k;
  }
  close();
  const StoreBytes after_all = store_bytes();
  EXPECT_EQ(after_all.idx, after_first.idx);
  EXPECT_EQ(after_all.ixx, after_first.ixx);
  EXPECT_EQ(after_all.izx, after_first.izx);

  // Other keys are stored as ever, a second size of a stored one too.
  open();
  insert(0x12345677u, 1);
  insert(hostile(3), 7);
  EXPECT_FALSE(db_.notices.directory_bound);
  EXPECT_EQ(lookup(0x12345677u), (std::vector<std::int32_t>{1, 1}));
  EXPECT_EQ(lookup(hostile(3)), (std::vector<std::int32_t>{2, 103, 7}));
  close_and_verify();
}

// `count` random keys from key number `next` on, none of which shares its low 16 bits with
// the hostile ones.
void insert_random(DupeDatabase& db, std::uint64_t& next, int count) {
  for (int n = 0; n < count; ++next) {
    const std::uint32_t key = test::model_key(99, next);
    if ((key & 0xFFFFu) == 0) continue;
    dupe_db_insert(db, key, 1);
    ++n;
  }
}

TEST_F(DirectoryBound, BeyondTheFloorTheDirectoryHoldsAtMost8EntriesPerKeyBeforeItDoubles) {
  // With 50 hostile keys stored, 8141 other keys make 8191: 2^16 entries are more than 8
  // per key and the directory stays at 2^16; 8142 make 8192, and it doubles once (2^17 would
  // need 16384 keys). The count of keys, made once, follows the keys stored after it.
  for (const int others : {8141, 8142}) {
    SCOPED_TRACE(others);
    for (const char* name : {"DUPE.IDX", "DUPE.IXX", "DUPE.IZX", "DUPE.JNL", "DUPE.JN~"})
      std::filesystem::remove(host(name));
    open();
    std::uint64_t next = 0;
    insert_random(db_, next, others);
    for (std::uint32_t k = 0; k < 60; ++k) insert(hostile(k), k);
    EXPECT_EQ(depth_of(db_), others == 8141 ? 16 : 17);
    EXPECT_TRUE(db_.notices.directory_bound);
    if (others == 8141) {
      insert_random(db_, next, 1);
      insert(hostile(50), 50);
      EXPECT_EQ(depth_of(db_), 17);
    }
    EXPECT_EQ(lookup(hostile(50)), (std::vector<std::int32_t>{0}));
    close_and_verify();
    close();
    const CheckResult check = verify_store(store_bytes());
    EXPECT_EQ(check.facts.keys, 8192);
  }
}

// A DUPE.IXX longer than its directory: an empty DUPE.IDX beside the directory file of an
// earlier store, as a sysop who deleted only DUPE.IDX to rebuild leaves it. The new store
// writes its one entry over the first of the old file; the first doubling keeps only the
// directory's own entries, so the old ones never double with it.
TEST_F(DirectoryBound, ADoublingDropsEntriesBeyondTheDirectory) {
  put_file("DUPE.IDX", {});
  put_file("DUPE.IXX", Bytes(4 * 1024, 0x5A));
  open();
  EXPECT_EQ(depth_of(db_), 0);
  for (std::uint32_t key = 1; key <= 51; ++key) insert(key, 10 * key);   // one doubling
  EXPECT_EQ(depth_of(db_), 1);
  close();
  const StoreBytes after = store_bytes();
  EXPECT_EQ(after.ixx.size(), 8u);
  const CheckResult check = verify_store(after);
  ASSERT_TRUE(check.ok) << check.message;
  EXPECT_EQ(check.facts.keys, 51);
  open();
  for (std::uint32_t key = 1; key <= 51; ++key)
    EXPECT_EQ(lookup(key), (std::vector<std::int32_t>{1, static_cast<std::int32_t>(10 * key)}));
}

TEST_F(DirectoryBound, TheStoreDoublesWhereTheModelSays) {
  // The model that the margin below rests on, against the store, insertion by insertion.
  constexpr std::int64_t kKeys = 12000;
  const std::vector<std::int64_t> doublings = test::model_doublings(5, kKeys);
  ASSERT_GE(doublings.size(), 8u);
  open();
  std::size_t depth = 0;
  for (std::int64_t i = 0; i < kKeys; ++i) {
    insert(test::model_key(5, static_cast<std::uint64_t>(i)), 1);
    while (depth < doublings.size() && doublings[depth] <= i) ++depth;
    ASSERT_EQ(depth_of(db_), static_cast<int>(depth)) << "after key " << i;
  }
  EXPECT_FALSE(db_.notices.directory_bound);
}

TEST(DirectoryBoundMargin, RandomKeysDoubleFarBelowTheBound) {
  // Every doubling beyond the floor that 4 million random keys make: the directory then holds
  // about 1/25 entry per stored key, some 200 times below the bound. (bench_directory_margin
  // goes on to the largest store the 32-bit offsets of DUPE.IDX allow.)
  for (std::uint64_t seed = 1; seed <= 3; ++seed) {
    const std::vector<std::int64_t> doublings = test::model_doublings(seed, std::int64_t{1} << 22);
    ASSERT_GE(doublings.size(), static_cast<std::size_t>(DIRECTORY_FLOOR_DEPTH + 2)) << seed;
    for (std::size_t d = DIRECTORY_FLOOR_DEPTH + 1; d <= doublings.size(); ++d) {
      const double entries = static_cast<double>(std::int64_t{1} << (d - 1));
      const double margin = static_cast<double>(DIRECTORY_ENTRIES_PER_KEY) *
                            static_cast<double>(doublings[d - 1]) / entries;
      EXPECT_GE(margin, 100.0) << "seed " << seed << ", doubling to depth " << d;
    }
  }
}

}  // namespace
}  // namespace vx
