// A damaged or truncated store: lookups report -1, insertions write nothing, nothing crashes;
// a damaged free list costs space, never the disk or the memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "checker/scan/crc32.h"
#include "store_fixture.h"
#include "tests/support/recording_host.h"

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

// DUPE.IZX as a close writes it back: the list as read, which drops the free stretches that do
// not lie inside DUPE.IDX.
Bytes as_written_back(const StoreBytes& s) {
  const auto listed = listed_free(s.izx);
  Bytes out(s.izx.begin(), s.izx.begin() + std::min<std::size_t>(5, s.izx.size()));
  std::size_t kept = 0;
  for (const auto& [offset, length] : listed) {
    if (std::uint64_t{offset} + length > s.idx.size()) continue;
    out = cat({out, le32(offset), le32(length)});
    ++kept;
  }
  if (kept == listed.size()) return s.izx;
  return cat({out, le32(0xFFFFFFFFu), le32(0xFFFFFFFFu)});
}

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
    EXPECT_EQ(after.izx, as_written_back(bad)) << d.name;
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

// A base name of `length` characters on C:, in directories short enough for host names
// ("C:\\" and 52 letters for the DOS profile's 55).
std::string base_of_length(std::size_t length) {
  std::string base = "C:\\";
  while (length - base.size() > 100) base += std::string(99, 'D') + "\\";
  return base + std::string(length - base.size(), 'A');
}

TEST_F(StoreFaults, RefusesBadArgumentsAndClosedStores) {
  const std::string longest = base_of_length(BASE_NAME_MAX);   // 55 characters, 251 (host)
  if (const std::size_t last = longest.rfind('\\'); last > 2) make_dir(longest.substr(0, last));
  EXPECT_EQ(dupe_db_open(base_of_length(BASE_NAME_MAX + 1), db_, 'w'), 1);
  EXPECT_EQ(dupe_db_open(base(), db_, 'x'), 1);
  EXPECT_FALSE(dupe_db_is_open(db_));
  EXPECT_EQ(lookup(1), (std::vector<std::int32_t>{-1}));
  insert(1, 1);   // nothing to write to; must not crash
  close();
  EXPECT_FALSE(exists("DUPE.IDX"));
  EXPECT_EQ(dupe_db_open(longest, db_, 'w'), 0);
  EXPECT_EQ(dupe_db_open(base(), db_, 'w'), 1);   // already open
  close();
  std::string name = longest.substr(3) + ".IDX";
  std::replace(name.begin(), name.end(), '\\', '/');
  EXPECT_TRUE(exists(name));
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

namespace vx {
namespace {

// The worked example's store: one record of 24 bytes at 0, free {24, 9}, DUPE.IDX 33 bytes.
void three_insertions(DupeDatabase& db) {
  ASSERT_EQ(dupe_db_open("C:\\DUPE", db, 'w'), 0);
  dupe_db_insert(db, 0xAAAAAAAAu, 100);
  dupe_db_insert(db, 0xBBBBBBBBu, 300);
  dupe_db_insert(db, 0xAAAAAAAAu, 200);
  dupe_db_close(db);
}

Bytes control_file(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> free) {
  Bytes izx{0, 0, 0, 0, 0};
  for (auto [offset, length] : free) izx = cat({izx, le32(offset), le32(length)});
  return cat({izx, le32(0xFFFFFFFFu), le32(0xFFFFFFFFu)});
}

TEST_F(StoreFaults, FreeStretchOutsideTheIndexIsDropped) {
  // A stretch that DUPE.IDX does not hold would take the next record there and grow the file
  // to wherever it names, or be written back to the next DUPE.IZX.
  const struct {
    const char* name;
    Bytes izx;
  } cases[] = {
      {"far beyond the end", control_file({{1000000, 100}})},
      {"across the end", control_file({{24, 50}})},
      {"from the end on", control_file({{24, 9}, {33, 40}})},
  };
  three_insertions(db_);
  const StoreBytes good = store_bytes();
  ASSERT_EQ(good.idx.size(), 33u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    put_file("DUPE.IDX", good.idx);
    put_file("DUPE.IXX", good.ixx);
    put_file("DUPE.IZX", c.izx);
    open();
    for (const FreeBlock& block : db_.free_list.blocks()) EXPECT_LE(block.offset + block.length, 33);
    insert(0xCCCCCCCCu, 5);   // the record grows to 33 bytes
    EXPECT_EQ(lookup(0xCCCCCCCCu), (std::vector<std::int32_t>{1, 5}));
    EXPECT_EQ(lookup(0xAAAAAAAAu), (std::vector<std::int32_t>{2, 100, 200}));
    close();
    EXPECT_LE(file("DUPE.IDX").size(), 66u);
    const CheckResult check = verify_store(store_bytes());
    EXPECT_TRUE(check.ok) << check.message;
  }
}

TEST_F(StoreFaults, ControlFileIsReadOnlyAsFarAsAValidListCanReach) {
  // 33 bytes of DUPE.IDX hold at most 17 free stretches (one byte each, one apart). What lies
  // beyond the end marker is never read; a list that goes on past 17 entries is damage, read
  // no further. Nothing of a valid list is lost, and the close writes DUPE.IZX anew.
  constexpr std::uintmax_t kLong = 16u << 20;
  const struct {
    const char* name;
    Bytes start;
  } cases[] = {
      {"a valid list, then 16 MB after its end marker", control_file({{24, 9}})},
      {"16 MB of entries without an end marker", cat({Bytes{0, 0, 0, 0, 0}, le32(24), le32(9)})},
  };
  three_insertions(db_);
  const StoreBytes good = store_bytes();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    put_file("DUPE.IDX", good.idx);
    put_file("DUPE.IXX", good.ixx);
    put_file("DUPE.IZX", c.start);
    std::filesystem::resize_file(host("DUPE.IZX"), kLong);   // zeros: entries {0, 0}
    std::size_t read = 0;
    {
      test::RecordingHost recording(no_sync_);
      HostCallsScope scope(recording);
      open();
      for (const auto& [offset, n] : recording.reads) read += n;
    }
    EXPECT_LT(read, std::size_t{1} << 20);
    EXPECT_EQ(db_.free_list.blocks(), (std::vector<FreeBlock>{{24, 9}}));
    EXPECT_EQ(lookup(0xBBBBBBBBu), (std::vector<std::int32_t>{1, 300}));
    close();
    EXPECT_EQ(file("DUPE.IZX"), control_file({{24, 9}}));
    open();
    insert(0xCCCCCCCCu, 5);
    close();
    const CheckResult check = verify_store(store_bytes());
    EXPECT_TRUE(check.ok) << check.message;
  }
}

}  // namespace
}  // namespace vx
