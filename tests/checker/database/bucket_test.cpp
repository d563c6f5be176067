/*
 * Checks how a bucket is encoded as a record and how SizeLists keeps one list of sizes for each
 * key. The encoding tests build their buckets with bucket_with and compare the result with bytes
 * written out by hand. The list tests compare each list with a plain vector, and the last one
 * compares a stored answer with a fresh count after every random step.
 */
#include "checker/database/bucket.h"

#include <gtest/gtest.h>

#include <random>
#include <span>
#include <vector>

namespace vx {
namespace {

// Appends each key and its list in step, so that list i belongs to key i; key_count is the next
// free slot and goes up only after both are in. EXPECT_TRUE is used because gtest's ASSERT macros
// cannot stand in a function that returns a value.
Bucket bucket_with(std::uint8_t depth, const std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>>& keys) {
  Bucket b;
  b.local_depth = depth;
  for (const auto& [key, sizes] : keys) {
    b.keys[b.key_count] = key;
    EXPECT_TRUE(b.sizes.append_list(sizes));
    ++b.key_count;
  }
  return b;
}

TEST(BucketRecordLength, CountsKeysAndSizes) {
  // Two bytes hold the depth and the key count. Each key then adds 4 bytes, 1 for its number of
  // sizes and 4 per size: one size makes 4 + 1 + 4 = 9, three make 4 + 1 + 12 = 17.
  EXPECT_EQ(bucket_record_length(bucket_with(0, {})), 2);
  EXPECT_EQ(bucket_record_length(bucket_with(0, {{7, {1}}})), 11);
  EXPECT_EQ(bucket_record_length(bucket_with(0, {{7, {1}}, {9, {1, 2, 3}}})), 2 + 9 + 17);
}

// Values of four bytes are written low byte first, so the size 100 becomes 64 00 00 00. All the
// keys stand before the first count.
TEST(EncodeBucketRecord, KeysFirstThenCountsAndSizes) {
  std::vector<std::uint8_t> bytes;
  encode_bucket_record(bucket_with(3, {{0x11223344u, {100, 200}}, {0xA0B0C0D0u, {0x01020304u}}}), bytes);
  const std::vector<std::uint8_t> golden = {
      0x03, 0x02,                                   // local depth 3, two keys
      0x44, 0x33, 0x22, 0x11, 0xD0, 0xC0, 0xB0, 0xA0, // the keys
      0x02, 0x64, 0x00, 0x00, 0x00, 0xC8, 0x00, 0x00, 0x00,   // two sizes of the first key
      0x01, 0x04, 0x03, 0x02, 0x01,                 // one size of the second
  };
  EXPECT_EQ(bytes, golden);
  // The first key takes 4 + 1 + 8 = 13 bytes and the second 4 + 1 + 4 = 9.
  EXPECT_EQ(static_cast<std::int32_t>(bytes.size()), 2 + 13 + 9);
}

TEST(EncodeBucketRecord, OneSizeUnderEveryKey) {
  // The usual record, written without looking at each list's length; into a buffer too.
  const Bucket bucket = bucket_with(2, {{0x01020304u, {7}}, {0x0Au, {0x11223344u}}, {0xFFFFFFFFu, {0}}});
  const std::vector<std::uint8_t> golden = {
      0x02, 0x03,
      0x04, 0x03, 0x02, 0x01, 0x0A, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
      0x01, 0x07, 0x00, 0x00, 0x00,
      0x01, 0x44, 0x33, 0x22, 0x11,
      0x01, 0x00, 0x00, 0x00, 0x00,
  };
  std::vector<std::uint8_t> bytes = {0xEE};   // appended after what is there
  encode_bucket_record(bucket, bytes);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 1, bytes.end()), golden);
  // The record is 2 + 3 * 4 + 3 * 5 = 29 bytes long. The four spare bytes show whether the pointer
  // form writes past its end: byte 29 must keep its 0xEE.
  std::vector<std::uint8_t> buffer(golden.size() + 4, 0xEE);
  ASSERT_EQ(encode_bucket_record(bucket, buffer.data()), golden.size());
  EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 29), golden);
  EXPECT_EQ(buffer[29], 0xEE);
}

// A test of the total alone, two sizes for two keys, would mistake this bucket for one with a
// single size under each key.
TEST(EncodeBucketRecord, AsManySizesAsKeysButNotOneEach) {
  // Two keys and two sizes in all, but none under one key and two under the other: the
  // counts are written as they are.
  const Bucket bucket = bucket_with(0, {{1, {}}, {2, {5, 6}}});
  std::vector<std::uint8_t> bytes;
  encode_bucket_record(bucket, bytes);
  const std::vector<std::uint8_t> golden = {
      0x00, 0x02, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
      0x00,                                             // no size under key 1
      0x02, 0x05, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00,
  };
  EXPECT_EQ(bytes, golden);
}

TEST(FreeSizeLists, ClearsEveryUsedKey) {
  Bucket b = bucket_with(1, {{5, {1, 2}}, {6, {3}}});
  free_size_lists(b);
  EXPECT_EQ(b.key_count, 0);
  EXPECT_EQ(b.keys[0], 0u);
  EXPECT_EQ(b.keys[1], 0u);
  EXPECT_TRUE(b.sizes[0].empty());
  EXPECT_TRUE(b.sizes[1].empty());
  EXPECT_EQ(find_key(b, 5), -1);
}

using Sizes = std::vector<std::uint32_t>;
Sizes as_vector(std::span<const std::uint32_t> s) { return Sizes(s.begin(), s.end()); }

TEST(SizeLists, AppendPushAndEraseKeepEveryOtherList) {
  SizeLists lists;
  ASSERT_TRUE(lists.append_list(Sizes{1}));
  ASSERT_TRUE(lists.append_list(Sizes{2, 3}));
  ASSERT_TRUE(lists.append_list(Sizes{4}));
  ASSERT_TRUE(lists.push_back(0, 10));   // the lists after it move up
  ASSERT_TRUE(lists.push_back(1, 11));
  ASSERT_TRUE(lists.push_back(2, 12));
  EXPECT_EQ(as_vector(lists[0]), (Sizes{1, 10}));
  EXPECT_EQ(as_vector(lists[1]), (Sizes{2, 3, 11}));
  EXPECT_EQ(as_vector(lists[2]), (Sizes{4, 12}));
  // total(n) adds up the first n lists, here 2 + 3 = 5. A count beyond the three lists gives the
  // sum of them all, 2 + 3 + 2 = 7.
  EXPECT_EQ(lists.total(2), 5u);
  EXPECT_EQ(lists.total(9), 7u);
  // Later lists move down by one: {4, 12} goes from index 2 to 1. Index 2 then reads as empty, as
  // -1 does.
  lists.erase_list(1);
  ASSERT_EQ(lists.lists(), 2);
  EXPECT_EQ(as_vector(lists[0]), (Sizes{1, 10}));
  EXPECT_EQ(as_vector(lists[1]), (Sizes{4, 12}));
  EXPECT_TRUE(lists[2].empty());
  EXPECT_TRUE(lists[-1].empty());
  EXPECT_FALSE(lists.push_back(2, 5));   // no such list
  lists.clear();
  EXPECT_EQ(lists.lists(), 0);
  EXPECT_TRUE(lists[0].empty());
}

TEST(SizeLists, HoldFiftyFullListsAndNoMore) {
  SizeLists lists;
  EXPECT_FALSE(lists.append_list(Sizes(MAX_SIZES_PER_KEY + 1, 7)));
  for (int i = 0; i < BUCKET_CAPACITY; ++i) {
    ASSERT_TRUE(lists.append_list(Sizes(MAX_SIZES_PER_KEY - 1, static_cast<std::uint32_t>(i))));
  }
  // Refused for the number of lists, not for space: every list still has room for one more size.
  EXPECT_FALSE(lists.append_list(Sizes{1}));
  // Filling the first list last moves every other one; none loses a size.
  for (int i = BUCKET_CAPACITY - 1; i >= 0; --i) ASSERT_TRUE(lists.push_back(i, 1000u + i));
  EXPECT_FALSE(lists.push_back(0, 1));
  for (int i = 0; i < BUCKET_CAPACITY; ++i) {
    Sizes want(MAX_SIZES_PER_KEY - 1, static_cast<std::uint32_t>(i));
    want.push_back(1000u + i);
    ASSERT_EQ(as_vector(lists[i]), want) << "list " << i;
  }
  EXPECT_EQ(lists.total(BUCKET_CAPACITY), std::size_t{BUCKET_CAPACITY} * MAX_SIZES_PER_KEY);
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

TEST(SizeLists, KnowsWhetherEveryListHoldsOneSizeOverRandomUse) {
  // The answer for all lists is kept as the lists change; it must be what a look at every
  // list gives.
  std::mt19937 random(4242);
  SizeLists lists;
  for (int step = 0; step < 20000; ++step) {
    // A draw whose condition fails falls through to the next branch, so with the lists at capacity
    // the values 0 to 3 push a size instead of appending a list. The fixed seed makes a failing
    // step repeatable.
    const int op = static_cast<int>(random() % 10);
    if (op < 4 && lists.lists() < BUCKET_CAPACITY) {
      // Five new lists in six hold one size (3/4 + 1/4 * 1/3); the rest hold none or two, so that
      // both answers come up.
      const Sizes sizes(random() % 4 == 0 ? random() % 3 : 1, 7u);
      ASSERT_TRUE(lists.append_list(sizes));
    } else if (op < 7 && lists.lists() > 0) {
      (void)lists.push_back(static_cast<int>(random() % lists.lists()), 9u);
    } else if (op < 9 && lists.lists() > 0) {
      lists.erase_list(static_cast<int>(random() % lists.lists()));
    } else if (random() % 20 == 0) {
      lists.clear();
    }
    // With no lists the loop does not run and the expected answer is true.
    bool every_one = true;
    for (int i = 0; i < lists.lists(); ++i) every_one = every_one && lists.count(i) == 1;
    ASSERT_EQ(lists.one_each(lists.lists()), every_one) << "step " << step;
    if (lists.lists() > 1) {
      // Leaves out the last list, which must not affect the answer for those before it: with
      // counts 1, 1, 2, one_each(3) is false but one_each(2) is true.
      const int k = lists.lists() - 1;
      bool first_k = true;
      for (int i = 0; i < k; ++i) first_k = first_k && lists.count(i) == 1;
      ASSERT_EQ(lists.one_each(k), first_k) << "step " << step;
    }
  }
}

}  // namespace
}  // namespace vx
