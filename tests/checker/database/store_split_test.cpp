// Splits and doublings beyond the worked examples: a bucket that does not serve slot 0, and
// a bucket that serves several slots.
#include <gtest/gtest.h>

#include "checker/database/bucket.h"
#include "checker/database/bucket_io.h"
#include "checker/database/directory_io.h"
#include "store_fixture.h"

namespace vx {
namespace {

using StoreSplit = StoreTest;

std::int32_t entry(DupeDatabase& db, std::int32_t slot) {
  std::int32_t offset = -1;
  EXPECT_TRUE(read_slot(db, slot, offset));
  return offset;
}

TEST_F(StoreSplit, BucketOfSlotOneSplitsThroughItsNewFirstSlot) {
  // Keys 1..51 leave D = 1: evens in slot 0, 26 odds in slot 1. 24 more odd keys fill slot 1,
  // the next one splits it, and the split doubles the directory. Its old record must be
  // found through slot 2 of the new directory; slot 1 there names the even bucket.
  open();
  for (std::uint32_t key = 1; key <= 51; ++key) insert(key, key);
  for (std::uint32_t key = 53; key <= 99; key += 2) insert(key, key);
  Bucket bucket;
  ASSERT_TRUE(read_bucket(db_, 1, bucket));
  ASSERT_EQ(bucket.key_count, 50);
  free_size_lists(bucket);
  const std::int32_t even_record = entry(db_, 0);

  insert(101, 101);
  // D = 2: the even bucket (depth 1) serves slots 0 and 1, untouched; the odd keys are split
  // by bit 1 into slot 2 (1, 5, 9, ...) and slot 3 (3, 7, 11, ...).
  EXPECT_EQ(entry(db_, 0), even_record);
  EXPECT_EQ(entry(db_, 1), even_record);
  ASSERT_TRUE(read_bucket(db_, 2, bucket));
  EXPECT_EQ(bucket.local_depth, 2);
  for (int i = 0; i < bucket.key_count; ++i) EXPECT_EQ(bucket.keys[i] % 4, 1u) << bucket.keys[i];
  const int low = bucket.key_count;
  ASSERT_TRUE(read_bucket(db_, 3, bucket));
  EXPECT_EQ(bucket.local_depth, 2);
  for (int i = 0; i < bucket.key_count; ++i) EXPECT_EQ(bucket.keys[i] % 4, 3u) << bucket.keys[i];
  EXPECT_EQ(low + bucket.key_count, 51);
  free_size_lists(bucket);

  for (std::uint32_t key = 1; key <= 51; ++key)
    ASSERT_EQ(lookup(key), (std::vector<std::int32_t>{1, static_cast<std::int32_t>(key)})) << key;
  for (std::uint32_t key = 53; key <= 101; key += 2)
    ASSERT_EQ(lookup(key), (std::vector<std::int32_t>{1, static_cast<std::int32_t>(key)})) << key;
  close();
  const CheckResult check = verify_store(store_bytes());
  EXPECT_TRUE(check.ok) << check.message << "\n" << dump_store(store_bytes());
  EXPECT_EQ(check.facts.keys, 51 + 25);
  EXPECT_EQ(check.facts.global_depth, 2);
}

TEST_F(StoreSplit, BucketServingTwoSlotsSplitsWithoutDoubling) {
  // 51 even keys give D = 2 with an empty bucket of depth 1 on slots 2 and 3; 51 odd keys
  // then fill and split it, which rewrites only entries 2 and 3.
  open();
  for (std::uint32_t key = 2; key <= 102; key += 2) insert(key, key);
  const std::int32_t slot0 = entry(db_, 0), slot1 = entry(db_, 1);
  close();
  const Bytes ixx_before = file("DUPE.IXX");
  ASSERT_EQ(ixx_before.size(), 16u);
  open();
  for (std::uint32_t key = 1; key <= 101; key += 2) insert(key, key + 1);
  close();
  EXPECT_EQ(file("DUPE.IXX").size(), 16u);
  EXPECT_EQ(file("DUPE.IZX")[0], 2);
  open();
  EXPECT_EQ(entry(db_, 0), slot0);
  EXPECT_EQ(entry(db_, 1), slot1);
  EXPECT_NE(entry(db_, 2), entry(db_, 3));
  Bucket bucket;
  ASSERT_TRUE(read_bucket(db_, 2, bucket));
  EXPECT_EQ(bucket.local_depth, 2);
  EXPECT_EQ(bucket.first_slot, 2);
  EXPECT_EQ(bucket.last_slot, 2);
  EXPECT_EQ(bucket.key_count, 26);   // 1, 5, ..., 101
  free_size_lists(bucket);
  for (std::uint32_t key = 1; key <= 102; ++key) {
    const auto want = static_cast<std::int32_t>(key % 2 ? key + 1 : key);
    ASSERT_EQ(lookup(key), (std::vector<std::int32_t>{1, want})) << key;
  }
  close();
  const CheckResult check = verify_store(store_bytes());
  EXPECT_TRUE(check.ok) << check.message;
}

TEST_F(StoreSplit, RepeatedSizesAppendAndAHundredTwentyEighthIsRefused) {
  open();
  insert(7, 70);
  insert(7, 70);
  EXPECT_EQ(lookup(7), (std::vector<std::int32_t>{2, 70, 70}));
  for (std::uint32_t size = 2; size < 127; ++size) insert(7, size);
  std::vector<std::int32_t> sizes = lookup(7);
  ASSERT_EQ(sizes.size(), 128u);
  EXPECT_EQ(sizes[0], 127);
  close();
  const Bytes idx = file("DUPE.IDX");
  open();
  insert(7, 999);   // a 128th size: nothing is written
  EXPECT_EQ(lookup(7), sizes);
  close();
  EXPECT_EQ(file("DUPE.IDX"), idx);
  EXPECT_TRUE(verify_store(store_bytes()).ok);
}

}  // namespace
}  // namespace vx
