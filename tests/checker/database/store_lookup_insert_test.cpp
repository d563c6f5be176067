// An insertion that follows the lookup of its CRC takes the bucket that the lookup read
// instead of reading it again. The store must come out byte for byte as when every
// insertion reads for itself, whatever happens between the two calls.
#include <gtest/gtest.h>

#include <random>

#include "checker/database/bucket.h"
#include "store_fixture.h"

namespace vx {
namespace {

using StoreLookupInsert = StoreTest;

struct Op {
  bool lookup;   // a lookup of crc first
  std::uint32_t crc;
  std::uint32_t size;
  std::uint32_t between;   // when not 0: a lookup or insertion of this CRC comes between
  bool between_inserts;
};

// A seeded mix: lookups right before their insertion, other lookups and insertions between
// them, keys crowding few low bits so that buckets split and the directory doubles.
std::vector<Op> mix(std::uint32_t seed, int n) {
  std::mt19937 random(seed);
  std::vector<Op> ops;
  std::vector<std::uint32_t> used;
  for (int i = 0; i < n; ++i) {
    Op op{};
    op.crc = static_cast<std::uint32_t>(random()) & (i % 3 == 0 ? 0xFFFF000Fu : 0xFFFFFFFFu);
    if (!used.empty() && random() % 4 == 0) op.crc = used[random() % used.size()];
    used.push_back(op.crc);
    op.size = static_cast<std::uint32_t>(random() % 100000);
    op.lookup = random() % 5 != 0;
    if (random() % 4 == 0) {
      op.between = used[random() % used.size()] ^ (random() % 2 ? 0u : 0x10u);
      op.between_inserts = random() % 2 == 0;
    }
    ops.push_back(op);
  }
  return ops;
}

TEST_F(StoreLookupInsert, StoreBytesAreThoseOfInsertionsThatReadForThemselves) {
  const std::vector<Op> ops = mix(99, 6000);
  StoreBytes plain;
  for (int pass = 0; pass < 2; ++pass) {
    const bool with_lookups = pass == 1;
    for (const char* name : {"DUPE.IDX", "DUPE.IXX", "DUPE.IZX"})
      std::filesystem::remove(host(name));
    open();
    for (const Op& op : ops) {
      if (with_lookups && op.lookup) (void)lookup(op.crc);
      if (op.between != 0) {
        // The same thing on both passes, so both stores see the same changes.
        if (op.between_inserts) insert(op.between, op.size + 1);
        else (void)lookup(op.between);
      }
      insert(op.crc, op.size);
    }
    close();
    if (!with_lookups) {
      plain = store_bytes();
      continue;
    }
    EXPECT_EQ(file("DUPE.IDX"), plain.idx);
    EXPECT_EQ(file("DUPE.IXX"), plain.ixx);
    EXPECT_EQ(file("DUPE.IZX"), plain.izx);
    const CheckResult check = verify_store(store_bytes());
    EXPECT_TRUE(check.ok) << check.message;
  }
}

TEST_F(StoreLookupInsert, ARunThatEndsForgetsItsLookup) {
  open();
  insert(5, 50);
  ASSERT_EQ(lookup(9), (std::vector<std::int32_t>{0}));
  EXPECT_TRUE(db_.work->looked_up_valid);
  close();
  EXPECT_FALSE(db_.work && db_.work->looked_up_valid);
  // Another checker changes the store between the runs.
  {
    DupeDatabase other;
    ASSERT_EQ(dupe_db_open(base(), other, 'w'), 0);
    dupe_db_insert(other, 7, 70);
    dupe_db_insert(other, 5, 51);
    dupe_db_close(other);
  }
  open();
  EXPECT_FALSE(db_.work->looked_up_valid);
  insert(9, 90);
  EXPECT_EQ(lookup(7), (std::vector<std::int32_t>{1, 70}));
  EXPECT_EQ(lookup(9), (std::vector<std::int32_t>{1, 90}));
  EXPECT_EQ(lookup(5), (std::vector<std::int32_t>{2, 50, 51}));
}

TEST_F(StoreLookupInsert, EveryWriteForgetsTheLookup) {
  open();
  insert(5, 50);
  ASSERT_EQ(lookup(9), (std::vector<std::int32_t>{0}));
  insert(6, 60);   // rewrites the bucket that the lookup of 9 read
  EXPECT_FALSE(db_.work->looked_up_valid);
  insert(9, 90);
  EXPECT_EQ(lookup(6), (std::vector<std::int32_t>{1, 60}));
  EXPECT_EQ(lookup(9), (std::vector<std::int32_t>{1, 90}));
  // A lookup that finds its key keeps the bucket too; an insertion of another CRC, even
  // one that writes nothing, forgets it.
  ASSERT_EQ(lookup(9), (std::vector<std::int32_t>{1, 90}));
  EXPECT_TRUE(db_.work->looked_up_valid);
  insert(11, 110);
  EXPECT_FALSE(db_.work->looked_up_valid);
}

TEST_F(StoreLookupInsert, ALookupIntoAnArrayReplacesWhatItHeld) {
  open();
  insert(5, 50);
  insert(5, 55);
  std::vector<std::int32_t> sizes{9, 9, 9, 9, 9};
  dupe_db_lookup(db_, 5, sizes);
  EXPECT_EQ(sizes, (std::vector<std::int32_t>{2, 50, 55}));
  dupe_db_lookup(db_, 6, sizes);
  EXPECT_EQ(sizes, (std::vector<std::int32_t>{0}));
  close();
  dupe_db_lookup(db_, 5, sizes);   // no store open
  EXPECT_EQ(sizes, (std::vector<std::int32_t>{-1}));
}

}  // namespace
}  // namespace vx
