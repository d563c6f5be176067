// The worked examples of the store's documentation, byte for byte (docs/duplicate-store.md).
#include <gtest/gtest.h>

#include "checker/database/bucket.h"
#include "checker/database/bucket_io.h"
#include "checker/database/directory_io.h"
#include "store_fixture.h"

namespace vx {
namespace {

// Drives a store in a temporary directory through short runs of opens, insertions, lookups and
// closes, and compares its files with exact bytes. DUPE.IDX holds the bucket records, DUPE.IXX a
// 4-byte record offset for each directory slot, and DUPE.IZX the global depth, the top slot number
// and the free list with its end marker. The tests read these files from disk themselves, so
// pending insertions must be flushed or the store closed first. Reopening then shows that the same
// bytes decode into the expected buckets.
const Bytes kEmptyIzx = {0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

using StoreExamples = StoreTest;

TEST_F(StoreExamples, NewStoreHoldsTwoFourAndThirteenBytes) {
  open();
  close();
  EXPECT_EQ(file("DUPE.IDX"), (Bytes{0x00, 0x00}));
  EXPECT_EQ(file("DUPE.IXX"), (Bytes{0x00, 0x00, 0x00, 0x00}));
  // One byte for depth 0, four for top slot 0 and eight for the end marker, with no free stretch
  // between them.
  EXPECT_EQ(file("DUPE.IZX"), kEmptyIzx);
  EXPECT_FALSE(exists("DUPE.JNL"));
  EXPECT_FALSE(exists("TEMPHASH.~~~"));

  open();
  Bucket bucket;
  ASSERT_TRUE(read_bucket(db_, 0, bucket));
  EXPECT_EQ(bucket.local_depth, 0);
  EXPECT_EQ(bucket.key_count, 0);
  EXPECT_EQ(bucket.first_slot, 0);
  EXPECT_EQ(bucket.last_slot, 0);
}

TEST_F(StoreExamples, LookupOnANewStoreFindsNothingAndChangesNothing) {
  open();
  // The answer starts with the number of sizes found, so {0} means an absent key; an unreadable
  // store gives {-1}.
  EXPECT_EQ(lookup(0x12345678u), (std::vector<std::int32_t>{0}));
  EXPECT_EQ(file("DUPE.IDX"), (Bytes{0x00, 0x00}));
  EXPECT_EQ(file("DUPE.IXX"), (Bytes{0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(file("DUPE.IZX"), kEmptyIzx);
  EXPECT_FALSE(exists("DUPE.JNL"));   // a lookup needs no journal
}

TEST_F(StoreExamples, ThreeInsertionsPlaceRecordsByBestFit) {
  const std::uint32_t a = 0xAAAAAAAAu, b = 0xBBBBBBBBu;
  open();
  std::int32_t slot0 = -1;

  insert(a, 100);
  ASSERT_TRUE(db_.idx_file.flush());
  EXPECT_EQ(file("DUPE.IDX"), (Bytes{0x00, 0x00,   // the freed empty record
                                     0x00, 0x01, 0xAA, 0xAA, 0xAA, 0xAA, 0x01, 0x64, 0x00, 0x00, 0x00}));
  // The record needs 2 + 4 + 5 = 11 bytes, too many for the 2 just freed, so it goes to the end of
  // the file, at offset 2.
  ASSERT_TRUE(read_slot(db_, 0, slot0));
  EXPECT_EQ(slot0, 2);
  EXPECT_EQ(db_.free_list.blocks(), (std::vector<FreeBlock>{{0, 2}}));

  insert(b, 300);
  ASSERT_TRUE(db_.idx_file.flush());
  // Two keys with one size each take 2 + 2 * 4 + 2 * 5 = 20 bytes. The old record at 2 joins the
  // free stretch at 0, but 13 bytes are still too few, so the file grows to 13 + 20 = 33.
  EXPECT_EQ(file("DUPE.IDX").size(), 33u);
  ASSERT_TRUE(read_slot(db_, 0, slot0));
  EXPECT_EQ(slot0, 13);
  EXPECT_EQ(db_.free_list.blocks(), (std::vector<FreeBlock>{{0, 13}}));

  insert(a, 200);
  // A second size makes the record 24 bytes. It fits at 0 because the old 20 bytes at 13 are
  // released before the new record is placed: they merge with the free 13 into 33, of which 9
  // remain at 24.
  ASSERT_TRUE(read_slot(db_, 0, slot0));
  EXPECT_EQ(slot0, 0);
  EXPECT_EQ(db_.free_list.blocks(), (std::vector<FreeBlock>{{24, 9}}));
  EXPECT_EQ(lookup(a), (std::vector<std::int32_t>{2, 100, 200}));
  EXPECT_EQ(lookup(b), (std::vector<std::int32_t>{1, 300}));
  EXPECT_EQ(lookup(0xCCCCCCCCu), (std::vector<std::int32_t>{0}));
  close();

  const Bytes idx = {
      // offset 0, 24 bytes: depth 0, keys A and B, A's sizes 100 and 200, B's size 300
      0x00, 0x02, 0xAA, 0xAA, 0xAA, 0xAA, 0xBB, 0xBB, 0xBB, 0xBB,
      0x02, 0x64, 0x00, 0x00, 0x00, 0xC8, 0x00, 0x00, 0x00, 0x01, 0x2C, 0x01, 0x00, 0x00,
      // offset 24, free: the last 9 bytes of the released record that stood at 13
      0x64, 0x00, 0x00, 0x00, 0x01, 0x2C, 0x01, 0x00, 0x00};
  EXPECT_EQ(file("DUPE.IDX"), idx);
  EXPECT_EQ(file("DUPE.IXX"), (Bytes{0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(file("DUPE.IZX"), (Bytes{0x00, 0x00, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00, 0x09,
                                     0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  // The run's journal stays, ended by its commit record, for the next open to finish.
  JournalContents journal;
  ASSERT_EQ(parse_journal(file("DUPE.JNL"), journal), JournalParse::ok);
  EXPECT_TRUE(journal.committed);
}

TEST_F(StoreExamples, FiftyKeysThenTheFiftyFirstDoublesTheDirectory) {
  open();
  for (std::uint32_t key = 1; key <= 50; ++key) insert(key, 10 * key);
  ASSERT_TRUE(db_.idx_file.flush());
  Bucket bucket;
  ASSERT_TRUE(read_bucket(db_, 0, bucket));
  EXPECT_EQ(bucket.key_count, 50);
  EXPECT_EQ(bucket_record_length(bucket), 452);
  free_size_lists(bucket);

  // A bucket holds at most 50 keys, so this one splits by the lowest key bit, and the single-slot
  // directory must double first.
  insert(51, 510);
  for (std::uint32_t key = 1; key <= 51; ++key)
    EXPECT_EQ(lookup(key), (std::vector<std::int32_t>{1, static_cast<std::int32_t>(10 * key)})) << key;
  close();

  const Bytes idx = file("DUPE.IDX");
  // Records of 2 + 25 * 9 = 227 and 2 + 26 * 9 = 236 bytes, then 127 free bytes from offset 463
  // on.
  EXPECT_EQ(idx.size(), 590u);
  EXPECT_EQ(file("DUPE.IXX"), cat({le32(0), le32(227)}));
  EXPECT_EQ(file("DUPE.IZX"), (Bytes{0x01, 0x01, 0x00, 0x00, 0x00, 0xCF, 0x01, 0x00, 0x00, 0x7F,
                                     0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  // Slot 0: depth 1, the 25 even keys 2..50; slot 1 at 227: depth 1, the odd keys 1..49, then 51.
  Bytes even = {0x01, 25}, odd = {0x01, 26};
  // Keys and sizes need separate loops because a record stores all its keys first, then the size
  // lists in the same order.
  for (std::uint32_t key = 2; key <= 50; key += 2) even = cat({even, le32(key)});
  for (std::uint32_t key = 2; key <= 50; key += 2) even = cat({even, {0x01}, le32(10 * key)});
  for (std::uint32_t key = 1; key <= 51; key += 2) odd = cat({odd, le32(key)});
  for (std::uint32_t key = 1; key <= 51; key += 2) odd = cat({odd, {0x01}, le32(10 * key)});
  EXPECT_EQ(Bytes(idx.begin(), idx.begin() + 227), even);
  EXPECT_EQ(Bytes(idx.begin() + 227, idx.begin() + 463), odd);
  const CheckResult check = verify_store(store_bytes());
  EXPECT_TRUE(check.ok) << check.message;
  EXPECT_EQ(check.facts.keys, 51);
  EXPECT_EQ(check.facts.buckets, 2);
}

TEST_F(StoreExamples, FiftyOneEvenKeysSplitTwice) {
  open();
  // The lowest bit is 0 in all 51 keys, so the first split leaves one half still too full and the
  // other empty; a second split has to follow.
  for (std::uint32_t key = 2; key <= 102; key += 2) insert(key, key);
  for (std::uint32_t key = 2; key <= 102; key += 2)
    EXPECT_EQ(lookup(key), (std::vector<std::int32_t>{1, static_cast<std::int32_t>(key)})) << key;
  close();
  const StoreBytes store = store_bytes();
  EXPECT_EQ(Bytes(store.izx.begin(), store.izx.begin() + 5), (Bytes{0x02, 0x03, 0x00, 0x00, 0x00}));
  ASSERT_EQ(store.ixx.size(), 16u);

  open();
  Bucket bucket;
  ASSERT_TRUE(read_bucket(db_, 0, bucket));
  EXPECT_EQ(bucket.local_depth, 2);
  ASSERT_EQ(bucket.key_count, 25);
  // The lowest key bit is the high bit of the slot number: keys ending in binary 00 go to slot 0,
  // those ending in 10 to slot 1.
  for (int i = 0; i < 25; ++i) EXPECT_EQ(bucket.keys[i], 4u * (i + 1));
  ASSERT_TRUE(read_bucket(db_, 1, bucket));
  EXPECT_EQ(bucket.local_depth, 2);
  ASSERT_EQ(bucket.key_count, 26);
  for (int i = 0; i < 26; ++i) EXPECT_EQ(bucket.keys[i], 2u + 4u * i);
  ASSERT_TRUE(read_bucket(db_, 2, bucket));
  EXPECT_EQ(bucket.local_depth, 1);
  EXPECT_EQ(bucket.key_count, 0);
  // With local depth 1 under global depth 2, the empty bucket for odd keys covers two slots, which
  // share one record offset.
  EXPECT_EQ(bucket.first_slot, 2);
  EXPECT_EQ(bucket.last_slot, 3);
  std::int32_t two = -1, three = -2;
  ASSERT_TRUE(read_slot(db_, 2, two));
  ASSERT_TRUE(read_slot(db_, 3, three));
  EXPECT_EQ(two, three);
  close();
  EXPECT_TRUE(verify_store(store_bytes()).ok) << verify_store(store_bytes()).message;
}

TEST_F(StoreExamples, OpenAndCloseKeepTheFreeListInItsOrder) {
  // A store with free stretches {24, 9} and {40, 30}.
  const Bytes idx(70, 0x00);
  // Both stretches lie inside the 70 bytes of DUPE.IDX, the second ending exactly at 70, so the
  // open keeps them. The gap from 33 to 40 keeps them from merging.
  const Bytes izx = cat({{0x00}, le32(0), le32(24), le32(9), le32(40), le32(30), le32(0xFFFFFFFFu),
                         le32(0xFFFFFFFFu)});
  put_file("DUPE.IDX", idx);
  put_file("DUPE.IXX", le32(0));
  put_file("DUPE.IZX", izx);
  open();
  close();
  EXPECT_EQ(file("DUPE.IZX"),
            (Bytes{0x00, 0x00, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00,
                   0x28, 0x00, 0x00, 0x00, 0x1E, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                   0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(file("DUPE.IZX").size(), 29u);
  EXPECT_EQ(file("DUPE.IDX"), idx);
  EXPECT_EQ(file("DUPE.IXX"), le32(0));
}

}  // namespace
}  // namespace vx
