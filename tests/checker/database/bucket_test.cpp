#include "checker/database/bucket.h"

#include <gtest/gtest.h>

#include <vector>

namespace vx {
namespace {

Bucket bucket_with(std::uint8_t depth, const std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>>& keys) {
  Bucket b;
  b.local_depth = depth;
  for (const auto& [key, sizes] : keys) {
    b.keys[b.key_count] = key;
    b.sizes[b.key_count] = sizes;
    ++b.key_count;
  }
  return b;
}

TEST(BucketRecordLength, CountsKeysAndSizes) {
  EXPECT_EQ(bucket_record_length(bucket_with(0, {})), 2);
  EXPECT_EQ(bucket_record_length(bucket_with(0, {{7, {1}}})), 11);
  EXPECT_EQ(bucket_record_length(bucket_with(0, {{7, {1}}, {9, {1, 2, 3}}})), 2 + 9 + 17);
}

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
  EXPECT_EQ(static_cast<std::int32_t>(bytes.size()), 2 + 13 + 9);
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

}  // namespace
}  // namespace vx
