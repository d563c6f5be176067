// A damaged or truncated store: lookups report -1, insertions write nothing, nothing crashes.
#include <gtest/gtest.h>

#include <functional>

#include "checker/scan/crc32.h"
#include "store_fixture.h"

namespace vx {
namespace {

using StoreFaults = StoreTest;

struct Damage {
  const char* name;
  std::function<void(StoreBytes&)> apply;
};

// Keys 1..10 with sizes 100 + key: one bucket of 92 bytes at some offset, D = 0.
void fill(StoreTest& t, DupeDatabase& db) {
  ASSERT_EQ(dupe_db_open("C:\\DUPE", db, 'w'), 0);
  for (std::uint32_t key = 1; key <= 10; ++key) dupe_db_insert(db, key, 100 + key);
  dupe_db_close(db);
  (void)t;
}

std::size_t record_at(const StoreBytes& s) { return s.ixx[0] | s.ixx[1] << 8 | s.ixx[2] << 16; }

TEST_F(StoreFaults, DamagedStoreGivesMinusOneAndInsertWritesNothing) {
  const Damage damages[] = {
      {"header cut to 3 bytes", [](StoreBytes& s) { s.izx.resize(3); }},
      {"no header at all", [](StoreBytes& s) { s.izx.clear(); }},
      {"top slot disagrees with the depth", [](StoreBytes& s) { s.izx[1] = 7; }},
      {"global depth above 31", [](StoreBytes& s) { s.izx[0] = 40; }},
      {"directory empty", [](StoreBytes& s) { s.ixx.clear(); }},
      {"directory entry cut", [](StoreBytes& s) { s.ixx.resize(2); }},
      {"directory entry negative", [](StoreBytes& s) { s.ixx = {0xFF, 0xFF, 0xFF, 0xFF}; }},
      {"directory entry past the end", [](StoreBytes& s) { s.ixx = le32(static_cast<std::uint32_t>(s.idx.size())); }},
      {"record cut in its keys", [](StoreBytes& s) { s.idx.resize(record_at(s) + 20); }},
      {"record cut in its sizes", [](StoreBytes& s) { s.idx.resize(record_at(s) + 60); }},
      {"key count 51", [](StoreBytes& s) { s.idx[record_at(s) + 1] = 51; }},
      {"key count 255", [](StoreBytes& s) { s.idx[record_at(s) + 1] = 255; }},
      {"local depth above global", [](StoreBytes& s) { s.idx[record_at(s)] = 1; }},
      {"size count 0", [](StoreBytes& s) { s.idx[record_at(s) + 2 + 40] = 0; }},
      {"size count 128", [](StoreBytes& s) { s.idx[record_at(s) + 2 + 40] = 128; }},
      {"size count 200", [](StoreBytes& s) { s.idx[record_at(s) + 2 + 40 + 5] = 200; }},
  };
  fill(*this, db_);
  const StoreBytes good = store_bytes();
  ASSERT_EQ(good.idx[record_at(good) + 1], 10);
  for (const Damage& d : damages) {
    StoreBytes bad = good;
    d.apply(bad);
    put_file("DUPE.IDX", bad.idx);
    put_file("DUPE.IXX", bad.ixx);
    put_file("DUPE.IZX", bad.izx);
    ASSERT_EQ(dupe_db_open(base(), db_, 'w'), 0) << d.name;
    EXPECT_EQ(lookup(3), (std::vector<std::int32_t>{-1})) << d.name;
    EXPECT_EQ(lookup(77), (std::vector<std::int32_t>{-1})) << d.name;
    insert(3, 999);
    insert(77, 1);
    close();
    const StoreBytes after = store_bytes();
    EXPECT_EQ(after.idx, bad.idx) << d.name;
    EXPECT_EQ(after.ixx, bad.ixx) << d.name;
    EXPECT_EQ(after.izx, bad.izx) << d.name;
    EXPECT_FALSE(exists("DUPE.JNL")) << d.name;
    EXPECT_FALSE(verify_store(after).ok) << d.name;
  }
}

TEST_F(StoreFaults, ReadOnlyOpenFindsButNeverWrites) {
  EXPECT_EQ(dupe_db_open(base(), db_, 'r'), 1);   // no store: nothing is created
  EXPECT_FALSE(exists("DUPE.IDX"));
  fill(*this, db_);
  const StoreBytes before = store_bytes();
  ASSERT_EQ(dupe_db_open(base(), db_, 'r'), 0);
  EXPECT_EQ(lookup(4), (std::vector<std::int32_t>{1, 104}));
  insert(4, 5);
  insert(500, 5);
  EXPECT_EQ(lookup(500), (std::vector<std::int32_t>{0}));
  close();
  EXPECT_EQ(store_bytes().idx, before.idx);
  EXPECT_EQ(store_bytes().ixx, before.ixx);
  EXPECT_EQ(store_bytes().izx, before.izx);
}

TEST_F(StoreFaults, RefusesBadArgumentsAndClosedStores) {
  EXPECT_EQ(dupe_db_open("C:\\" + std::string(53, 'A'), db_, 'w'), 1);   // 56 characters
  EXPECT_EQ(dupe_db_open(base(), db_, 'x'), 1);
  EXPECT_FALSE(dupe_db_is_open(db_));
  EXPECT_EQ(lookup(1), (std::vector<std::int32_t>{-1}));
  insert(1, 1);   // nothing to write to; must not crash
  close();
  EXPECT_FALSE(exists("DUPE.IDX"));
  EXPECT_EQ(dupe_db_open("C:\\" + std::string(52, 'A'), db_, 'w'), 0);   // 55 characters
  EXPECT_EQ(dupe_db_open(base(), db_, 'w'), 1);   // already open
  close();
  EXPECT_TRUE(exists(std::string(52, 'A') + ".IDX"));
}

TEST_F(StoreFaults, EmptyIndexBesideOldFilesIsCreatedAfresh) {
  // DUPE.IDX empty (a creation cut short) beside older, longer files: a new store, whose
  // DUPE.IXX keeps its tail as the creation always did, and whose DUPE.IZX is whole.
  put_file("DUPE.IDX", {});
  put_file("DUPE.IXX", cat({le32(77), le32(88)}));
  put_file("DUPE.IZX", cat({{0x03}, le32(7), le32(100), le32(10), le32(0xFFFFFFFFu), le32(0xFFFFFFFFu)}));
  open();
  EXPECT_EQ(lookup(9), (std::vector<std::int32_t>{0}));
  close();
  EXPECT_EQ(file("DUPE.IDX"), (Bytes{0, 0}));
  EXPECT_EQ(file("DUPE.IXX"), cat({le32(0), le32(88)}));
  EXPECT_EQ(file("DUPE.IZX"), (Bytes{0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// DUPE.SAV as earlier builds wrote it: magic, the three lengths, the three files, a CRC-32.
Bytes legacy_saving(const StoreBytes& store) {
  Bytes out{'D', 'U', 'P', 'E', 'S', 'A', 'V', '1'};
  for (const Bytes* part : {&store.idx, &store.ixx, &store.izx}) {
    const Bytes n = le32(static_cast<std::uint32_t>(part->size()));
    out.insert(out.end(), n.begin(), n.end());
  }
  for (const Bytes* part : {&store.idx, &store.ixx, &store.izx}) out.insert(out.end(), part->begin(), part->end());
  const Bytes crc = le32(crc32_update(out.data(), out.size(), kCrc32Start) ^ kCrc32Final);
  out.insert(out.end(), crc.begin(), crc.end());
  return out;
}

TEST_F(StoreFaults, SavingOfAnEarlierBuildIsPutBackUnlessDamaged) {
  fill(*this, db_);
  const StoreBytes clean = store_bytes();
  const Bytes saved = legacy_saving(clean);
  // What such a run left: a key added, its record appended, the free list not yet written.
  open();
  insert(500, 1);
  close();
  const StoreBytes left = store_bytes();
  ASSERT_NE(left.idx, clean.idx);
  for (std::size_t at : {std::size_t{0}, std::size_t{9}, std::size_t{25}, saved.size() - 1}) {
    Bytes broken = saved;
    broken[at] ^= 0x40;
    put_file("DUPE.SAV", broken);
    DupeDatabase other;
    EXPECT_EQ(dupe_db_open(base(), other, 'w'), 1) << "byte " << at;
    EXPECT_EQ(store_bytes().idx, left.idx) << "byte " << at;
    EXPECT_EQ(store_bytes().ixx, left.ixx) << "byte " << at;
    EXPECT_EQ(file("DUPE.SAV"), broken) << "byte " << at;
  }
  put_file("DUPE.SAV", Bytes(saved.begin(), saved.end() - 3));   // cut short
  DupeDatabase other;
  EXPECT_EQ(dupe_db_open(base(), other, 'w'), 1);
  put_file("DUPE.SAV", saved);
  ASSERT_EQ(dupe_db_open(base(), other, 'w'), 0);
  EXPECT_FALSE(exists("DUPE.SAV"));   // put back and on disk: the saving has done its work
  EXPECT_EQ(file("DUPE.IXX"), clean.ixx);
  EXPECT_EQ(file("DUPE.IZX"), clean.izx);
  EXPECT_EQ(dupe_db_lookup(other, 500), (std::vector<std::int32_t>{0}));
  EXPECT_EQ(dupe_db_lookup(other, 5), (std::vector<std::int32_t>{1, 105}));
  dupe_db_close(other);
  EXPECT_FALSE(exists("DUPE.JNL"));
  EXPECT_TRUE(verify_store(store_bytes()).ok);
}

}  // namespace
}  // namespace vx
