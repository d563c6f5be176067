// verify_store against stores broken at named places: each broken rule is found and named.
#include "checker/database/store_check.h"

#include <gtest/gtest.h>

#include <functional>

#include "store_fixture.h"

namespace vx {
namespace {

using StoreCheck = StoreTest;

// One way to spoil a sound store. Only a part of the message is matched, so the rest of its
// wording may change.
struct Breakage {
  const char* name;
  std::function<void(StoreBytes&)> apply;
  const char* message_part;   // words the message must hold
};

// Overwrites four bytes in place, low byte first; it never grows the buffer, so at + 4 must not
// pass its end.
void set32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  const Bytes v = le32(value);
  std::copy(v.begin(), v.end(), bytes.begin() + static_cast<long>(at));
}

// Builds a DUPE.IZX image: a depth byte, the top slot, the offset and length pairs, then a pair of
// all ones as the end mark. The pairs are written as given, neither sorted nor joined, so that a
// test can store a list that breaks the rules. depth must stay below 32 for the shift.
Bytes izx_with(std::uint8_t depth, std::initializer_list<std::pair<std::int32_t, std::int32_t>> free) {
  Bytes izx = cat({{depth}, le32((1u << depth) - 1)});
  for (auto [offset, length] : free)
    izx = cat({izx, le32(static_cast<std::uint32_t>(offset)), le32(static_cast<std::uint32_t>(length))});
  return cat({izx, le32(0xFFFFFFFFu), le32(0xFFFFFFFFu)});
}

TEST_F(StoreCheck, FindsAndNamesEachBrokenRule) {
  // Keys 1..51, sizes 10 * key: slot 0 -> record at 0 (227 bytes, even keys), slot 1 -> 227
  // (236 bytes, odd keys), free {463, 127}, DUPE.IDX 590 bytes.
  open();
  // One key more than the 50 a record may hold, so there must be two records. With one size per
  // key a record takes 2 + 4n + 5n bytes: 227 for the 25 even keys, 236 for the 26 odd ones.
  for (std::uint32_t key = 1; key <= 51; ++key) insert(key, 10 * key);
  close();
  const StoreBytes good = store_bytes();
  // The untouched store must pass first, or a failure below would prove nothing about the
  // breakage.
  const CheckResult fine = verify_store(good);
  ASSERT_TRUE(fine.ok) << fine.message;
  EXPECT_EQ(fine.facts.global_depth, 1);
  EXPECT_EQ(fine.facts.buckets, 2);
  EXPECT_EQ(fine.facts.keys, 51);
  EXPECT_EQ(fine.facts.signatures, 51);
  EXPECT_EQ(fine.facts.record_bytes, 463);
  EXPECT_EQ(fine.facts.free_bytes, 127);
  EXPECT_EQ(fine.facts.free_stretches, 1);

  // Offsets used below: a DUPE.IXX entry is 4 bytes, so 4 is slot 1. In a record, byte 0 is the
  // local depth, byte 1 the key count, and keys start at 2, which puts the first size count of 25
  // keys at 2 + 4 * 25 = 102. The free lists avoid other faults: {463, 20} and {483, 107} ascend
  // and end at 590, so touching is all that is wrong.
  const Breakage breakages[] = {
      {"depth above 31", [](StoreBytes& s) { s.izx[0] = 32; }, "global depth 32"},
      {"top slot wrong", [](StoreBytes& s) { set32(s.izx, 1, 3); }, "top slot 3"},
      {"directory too short", [](StoreBytes& s) { s.ixx.resize(4); }, "fewer than the 2 entries"},
      {"entry outside DUPE.IDX", [](StoreBytes& s) { set32(s.ixx, 4, 9999); }, "outside DUPE.IDX"},
      {"one record on both slots", [](StoreBytes& s) { set32(s.ixx, 4, 0); }, "already serves"},
      {"record of depth 0 on one slot of two",
       [](StoreBytes& s) { s.idx[227] = 0; }, "should serve slots 0 to 1"},
      {"local depth above global", [](StoreBytes& s) { s.idx[0] = 2; }, "local depth 2 above"},
      {"key count 51", [](StoreBytes& s) { s.idx[1] = 51; }, "more than 50"},
      {"size count 0", [](StoreBytes& s) { s.idx[2 + 4 * 25] = 0; }, "size count of 0"},
      {"size count 128", [](StoreBytes& s) { s.idx[2 + 4 * 25] = 128; }, "size count of 128"},
      {"record past the end", [](StoreBytes& s) { s.idx.resize(300); }, "past the end"},
      {"odd key among the even", [](StoreBytes& s) { set32(s.idx, 2, 3); }, "belongs in slot 1"},
      {"key twice", [](StoreBytes& s) { set32(s.idx, 6, 2); }, "stored twice"},
      {"records overlap",
       [](StoreBytes& s) {
         // slot 1 names offset 100, inside the record at 0: an empty record written there.
         set32(s.ixx, 4, 100);
         // Local depth 1 matches the single slot, and a count of 0 leaves no keys to object to.
         // These bytes are also the upper half of the 25th key of the record at 0, whose low bit,
         // and so its slot, stays the same.
         s.idx[100] = 1;
         s.idx[101] = 0;
       },
       "overlaps the record"},
      {"free stretch over a record", [](StoreBytes& s) { s.izx = izx_with(1, {{200, 100}}); }, "overlaps the record at"},
      {"free stretches out of order",
       [](StoreBytes& s) { s.izx = izx_with(1, {{500, 90}, {463, 20}}); }, "shorter than the stretch before"},
      {"free stretches touching",
       [](StoreBytes& s) { s.izx = izx_with(1, {{463, 20}, {483, 107}}); }, "touches"},
      {"free stretch past the end", [](StoreBytes& s) { s.izx = izx_with(1, {{463, 200}}); }, "not inside DUPE.IDX"},
      {"free stretch of length 0", [](StoreBytes& s) { s.izx = izx_with(1, {{463, 0}}); }, "not inside"},
      {"header missing", [](StoreBytes& s) { s.izx.resize(4); }, "shorter than its 5-byte header"},
  };
  for (const Breakage& b : breakages) {
    StoreBytes broken = good;
    b.apply(broken);
    const CheckResult check = verify_store(broken);
    EXPECT_FALSE(check.ok) << b.name;
    EXPECT_NE(check.message.find(b.message_part), std::string::npos)
        << b.name << ": \"" << check.message << "\"";
  }
}

TEST_F(StoreCheck, DumpListsDirectoryBucketsAndFreeList) {
  open();
  insert(0xAAAAAAAAu, 100);
  insert(0xBBBBBBBBu, 300);
  // A second size for a known key joins that key's sizes, so three insertions give 2 keys and 2 +
  // 2 * 4 + 2 + 3 * 4 = 24 bytes.
  insert(0xAAAAAAAAu, 200);
  close();
  EXPECT_EQ(dump_store(store_bytes()),
            "header: global depth 0, top slot 0\n"
            "directory:\n"
            "  slot 0 -> 0\n"
            "buckets:\n"
            "  at 0, 24 bytes: local depth 0, 2 keys\n"
            "    AAAAAAAA: 100 200\n"
            "    BBBBBBBB: 300\n"
            "free list: 1 stretches\n"
            "  {24, 9}\n");
}

}  // namespace
}  // namespace vx
