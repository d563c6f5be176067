// The run's rollback journal DUPE.JNL: its bytes, what an open does with a journal that is
// whole, torn or damaged, and that the rollback survives failures and crashes of its own.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "checker/database/journal_format.h"
#include "checker/database/journal_ranges.h"
#include "checker/database/run_journal.h"
#include "store_fixture.h"
#include "tests/support/docs_golden.h"

namespace vx {
namespace {

class StoreJournal : public StoreTest {
 protected:
  // Fills a store cleanly, then starts a run that changes a lot (splits, a doubling, records
  // in old free stretches) and leaves it without its close. Returns the bytes at that open.
  StoreBytes leave_half_done_run() {
    open();
    for (std::uint32_t key = 1; key <= 120; ++key) insert(key * 0x9E3779B1u, key);
    close();
    const StoreBytes at_open = store_bytes();
    open();
    for (std::uint32_t key = 121; key <= 300; ++key) insert(key * 0x9E3779B1u, key);
    for (std::uint32_t key = 1; key <= 30; ++key) insert(key * 0x9E3779B1u, 7 * key);
    abandon(db_);
    return at_open;
  }
};

Bytes golden(const std::string& name) {
  const std::string text =
      test::golden_from_page(std::string(VX_SOURCE_DIR) + "/docs/duplicate-store.md", name);
  return Bytes(text.begin(), text.end());
}

// The journal without its commit record, as a run stopped just before its close's last
// write leaves it.
Bytes without_commit(const Bytes& journal) {
  JournalContents contents;
  EXPECT_EQ(parse_journal(journal, contents), JournalParse::ok);
  EXPECT_TRUE(contents.committed);
  return Bytes(journal.begin(), journal.begin() + static_cast<std::ptrdiff_t>(contents.commit_at));
}

constexpr const char* kExampleBoot = "6d1b0c52-8a4e-4f0e-9a43-2f1c9e2b7d10";

TEST_F(StoreJournal, WorkedExampleIsTheJournalOfOneInsertionIntoANewStore) {
  open();
  close();   // a new store: 2, 4 and 13 bytes
  const StoreBytes at_open = store_bytes();
  OtherBootHost boot(kExampleBoot);
  HostCallsScope scope(boot);
  open();
  insert(0xAAAAAAAAu, 100);
  close();   // everything written, and the journal ended by its commit record
  const StoreBytes closed = store_bytes();
  const Bytes journal = file("DUPE.JNL");
  EXPECT_EQ(journal, golden("dupe-jnl-one-insertion"));
  EXPECT_EQ(journal.size(), 236u);

  JournalContents contents;
  ASSERT_EQ(parse_journal(journal, contents), JournalParse::ok);
  EXPECT_EQ(contents.version, 2);
  EXPECT_EQ(contents.lengths, (std::array<std::uint32_t, 3>{2, 4, 13}));
  ASSERT_EQ(contents.entries.size(), 2u);
  EXPECT_EQ(contents.entries[0], (JournalEntry{1, 0, at_open.ixx}));
  EXPECT_EQ(contents.entries[1], (JournalEntry{2, 0, at_open.izx}));
  // What the close wrote over those originals: the new DUPE.IZX below its old length, the new
  // slot 0; and the lengths after, DUPE.IZX replaced without a sync.
  EXPECT_EQ(contents.written, (std::vector<JournalEntry>{{2, 0, Bytes(closed.izx.begin(), closed.izx.begin() + 13)},
                                                         {1, 0, closed.ixx}}));
  EXPECT_EQ(contents.later_lengths, (std::vector<JournalLengths>{{{13, 4, 21}, 0x04}}));
  ASSERT_TRUE(contents.committed);
  EXPECT_EQ(contents.commit_at, 128u);
  EXPECT_EQ(contents.commit.boot_id, kExampleBoot);
  EXPECT_EQ(contents.commit.lengths, (std::array<std::uint32_t, 3>{13, 4, 21}));
  auto crc = [](const Bytes& b) { return journal_crc(b.data(), b.size()); };
  EXPECT_EQ(contents.commit.ranges, (std::vector<CommitRange>{{0, 0, 13, crc(closed.idx)},
                                                              {1, 0, 4, crc(closed.ixx)},
                                                              {2, 0, 21, crc(closed.izx)}}));
  // The next open, in the same boot, keeps the run and deletes the journal.
  open();
  EXPECT_FALSE(exists("DUPE.JNL"));
  EXPECT_EQ(lookup(0xAAAAAAAAu), (std::vector<std::int32_t>{1, 100}));
  close();
  EXPECT_EQ(store_bytes().idx, closed.idx);
  EXPECT_EQ(store_bytes().ixx, closed.ixx);
  EXPECT_EQ(store_bytes().izx, closed.izx);
  // Stopped before its record, the run is rolled back: the new store again.
  put_file("DUPE.JNL", without_commit(journal));
  open();
  EXPECT_FALSE(exists("DUPE.JNL"));
  EXPECT_EQ(lookup(0xAAAAAAAAu), (std::vector<std::int32_t>{0}));
  close();
  EXPECT_EQ(records_of(store_bytes()), records_of(at_open));
  EXPECT_EQ(store_bytes().ixx, at_open.ixx);
  EXPECT_EQ(store_bytes().izx, at_open.izx);
}

// The journal an earlier build left after the same run (the docs' frozen example): finished as
// its own when the files are that run's, set aside when they are not.
TEST_F(StoreJournal, AJournalOfAnEarlierBuildIsFinishedWhenItIsTheStoresAndSetAsideWhenNot) {
  const Bytes earlier = golden("dupe-jnl1-one-insertion");
  ASSERT_EQ(earlier.size(), 175u);
  JournalContents contents;
  ASSERT_EQ(parse_journal(earlier, contents), JournalParse::ok);
  EXPECT_EQ(contents.version, 1);
  EXPECT_TRUE(contents.written.empty());
  ASSERT_TRUE(contents.committed);
  EXPECT_EQ(contents.commit.boot_id, kExampleBoot);
  // The files of that run: a new store, then (AAAAAAAA, 100), closed.
  open();
  close();
  const StoreBytes at_open = store_bytes();
  open();
  insert(0xAAAAAAAAu, 100);
  close();
  const StoreBytes closed = store_bytes();
  auto put_store = [&](const StoreBytes& files, const Bytes& journal) {
    put_file("DUPE.IDX", files.idx);
    put_file("DUPE.IXX", files.ixx);
    put_file("DUPE.IZX", files.izx);
    put_file("DUPE.JNL", journal);
  };
  // Its record, of an earlier boot, names what the files hold: kept.
  put_store(closed, earlier);
  open();
  EXPECT_FALSE(exists("DUPE.JNL"));
  EXPECT_TRUE(db_.notices.journal_set_aside.empty());
  EXPECT_EQ(lookup(0xAAAAAAAAu), (std::vector<std::int32_t>{1, 100}));
  close();
  EXPECT_EQ(store_bytes().idx, closed.idx);
  // The same, its record of this boot.
  put_store(closed, with_boot_id(earlier, host_boot_id()));
  open();
  EXPECT_FALSE(exists("DUPE.JNL"));
  EXPECT_EQ(lookup(0xAAAAAAAAu), (std::vector<std::int32_t>{1, 100}));
  close();
  // Without its record, whose run may have grown the files without bound, only files whose
  // original bytes are all still there fit: the run stopped before it wrote any back (its
  // record goes to the end of DUPE.IDX), rolled back to the new store...
  StoreBytes appended = at_open;
  appended.idx = closed.idx;
  appended.idx[0] = at_open.idx[0];
  appended.idx[1] = at_open.idx[1];
  put_store(appended, without_commit(earlier));
  open();
  EXPECT_FALSE(exists("DUPE.JNL"));
  EXPECT_TRUE(db_.notices.journal_set_aside.empty());
  EXPECT_EQ(lookup(0xAAAAAAAAu), (std::vector<std::int32_t>{0}));
  close();
  EXPECT_EQ(records_of(store_bytes()), records_of(at_open));
  EXPECT_EQ(store_bytes().izx, at_open.izx);
  // ...while files that the run changed cannot be told from another store's: set aside, and
  // the store taken as it is (here all of the run).
  put_store(closed, without_commit(earlier));
  open();
  EXPECT_EQ(db_.notices.journal_set_aside, "C:\\DUPE.J01");
  EXPECT_EQ(lookup(0xAAAAAAAAu), (std::vector<std::int32_t>{1, 100}));
  close();
  std::filesystem::remove(host("DUPE.J01"));
  // Beside another store (of 51 keys), in another boot or this one, with its record or not:
  // set aside, and the other store left as it is.
  open();
  for (std::uint32_t key = 1; key <= 51; ++key) insert(key, key);
  close();
  open();
  close();
  const StoreBytes other = store_bytes();
  const Bytes journals[] = {earlier, with_boot_id(earlier, host_boot_id()), without_commit(earlier)};
  for (std::size_t i = 0; i < std::size(journals); ++i) {
    put_store(other, journals[i]);
    open();
    EXPECT_FALSE(exists("DUPE.JNL")) << i;
    EXPECT_EQ(db_.notices.journal_set_aside, "C:\\DUPE.J0" + std::to_string(i + 1)) << i;
    EXPECT_EQ(file("DUPE.J0" + std::to_string(i + 1)), journals[i]) << i;
    EXPECT_EQ(lookup(51), (std::vector<std::int32_t>{1, 51})) << i;
    close();
    EXPECT_EQ(store_bytes().idx, other.idx) << i;
    EXPECT_EQ(store_bytes().ixx, other.ixx) << i;
  }
}

TEST_F(StoreJournal, JournalOfASmallRunIsSmallWhateverTheStoreHolds) {
  open();
  for (std::uint32_t key = 1; key <= 4000; ++key) insert(key * 0x9E3779B1u, key);
  close();
  open();
  close();   // the next open finishes the committed run
  const StoreBytes at_open = store_bytes();
  open();
  insert(0xFEEDu, 1);
  insert(0xBEEFu, 2);
  close();
  JournalContents contents;
  ASSERT_EQ(parse_journal(file("DUPE.JNL"), contents), JournalParse::ok);
  // What the run overwrote: directory entries, the free stretches its two records went to,
  // and DUPE.IZX at close; never DUPE.IDX as a whole.
  std::size_t idx_bytes = 0, izx_bytes = 0;
  for (const JournalEntry& entry : contents.entries) {
    if (entry.file == 0) idx_bytes += entry.bytes.size();
    if (entry.file == 2) izx_bytes += entry.bytes.size();
  }
  // At most two records of a full bucket (452 bytes, and a size more) per insertion, which may
  // split its bucket in two.
  EXPECT_LE(idx_bytes, 2u * 2u * 461u);
  EXPECT_EQ(izx_bytes, at_open.izx.size());
  EXPECT_LT(file("DUPE.JNL").size(), at_open.idx.size() / 10);
}

TEST_F(StoreJournal, BytesFreeAtOpenAreNeverJournaledAndTheRollbackStillGivesEveryRecordBack) {
  open();
  for (std::uint32_t key = 1; key <= 3000; ++key) insert(key * 0x9E3779B1u, key);
  close();
  open();
  close();   // the next open finishes the committed run
  const StoreBytes at_open = store_bytes();
  const auto free_at_open = listed_free(at_open.izx);
  ASSERT_GT(free_at_open.size(), 10u);
  open();
  for (std::uint32_t key = 1; key <= 200; ++key) insert(key * 0x7F4A7C15u, key);
  close();
  const StoreBytes after = store_bytes();
  // The run did put records into space that was free at open...
  bool reused = false;
  for (const auto& [offset, length] : free_at_open)
    for (std::uint32_t at = offset; at < offset + length && !reused; ++at) reused = after.idx[at] != at_open.idx[at];
  ASSERT_TRUE(reused);
  // ...and journaled none of it, while the records it rewrote are there.
  JournalContents contents;
  ASSERT_EQ(parse_journal(file("DUPE.JNL"), contents), JournalParse::ok);
  std::size_t idx_entries = 0;
  for (const JournalEntry& entry : contents.entries) {
    if (entry.file != 0) continue;
    ++idx_entries;
    // Bytes are saved in granules of 16: an entry may take in the edge of a free stretch that
    // shares a granule with a record, never a granule wholly inside one.
    const std::uint64_t begin = entry.offset, end = begin + entry.bytes.size();
    for (const auto& [offset, length] : free_at_open) {
      const std::uint64_t lo = std::max<std::uint64_t>(begin, offset);
      const std::uint64_t hi = std::min<std::uint64_t>(end, std::uint64_t{offset} + length);
      EXPECT_FALSE(lo < hi && (lo + 15) / 16 * 16 + 16 <= hi)
          << "journaled [" << begin << ", " << end << ") takes a whole granule of free [" << offset << ", +"
          << length << ")";
    }
  }
  EXPECT_GT(idx_entries, 0u);
  // The rollback (of the run stopped before its commit record): every record, the directory
  // and the control file as they were.
  put_file("DUPE.JNL", without_commit(file("DUPE.JNL")));
  open();
  EXPECT_FALSE(exists("DUPE.JNL"));
  close();
  const StoreBytes back = store_bytes();
  EXPECT_EQ(back.ixx, at_open.ixx);
  EXPECT_EQ(back.izx, at_open.izx);
  EXPECT_EQ(records_of(back), records_of(at_open));
  const CheckResult check = verify_store(back);
  EXPECT_TRUE(check.ok) << check.message;
  open();
  for (std::uint32_t key = 1; key <= 3000; key += 97) EXPECT_EQ(lookup(key * 0x9E3779B1u), (std::vector<std::int32_t>{1, static_cast<std::int32_t>(key)}));
  EXPECT_EQ(lookup(5 * 0x7F4A7C15u), (std::vector<std::int32_t>{0}));
}

TEST(JournalFormat, EntriesUpToTheFirstTornOrDamagedOne) {
  Bytes bytes;
  append_journal_header(bytes, {10, 8, 13});
  const Bytes one{1, 2, 3}, two{4, 5, 6, 7};
  append_journal_entry(bytes, 0, 4, one.data(), 3);
  const std::size_t second = bytes.size();
  append_journal_entry(bytes, 1, 4, two.data(), 4);
  JournalContents contents;
  ASSERT_EQ(parse_journal(bytes, contents), JournalParse::ok);
  EXPECT_EQ(contents.entries, (std::vector<JournalEntry>{{0, 4, one}, {1, 4, two}}));
  // Every cut inside the second entry leaves the first alone.
  for (std::size_t cut = second; cut < bytes.size(); ++cut) {
    ASSERT_EQ(parse_journal(Bytes(bytes.begin(), bytes.begin() + cut), contents), JournalParse::ok);
    EXPECT_EQ(contents.entries, (std::vector<JournalEntry>{{0, 4, one}})) << "cut at " << cut;
  }
  // A changed byte anywhere in the second entry, or an entry past its file's length at open.
  for (std::size_t at = second; at < bytes.size(); ++at) {
    Bytes broken = bytes;
    broken[at] ^= 0x01;
    ASSERT_EQ(parse_journal(broken, contents), JournalParse::ok);
    EXPECT_EQ(contents.entries.size(), 1u) << "byte " << at;
  }
  Bytes beyond(bytes.begin(), bytes.begin() + second);
  append_journal_entry(beyond, 0, 8, two.data(), 4);   // 8 + 4 > 10
  ASSERT_EQ(parse_journal(beyond, contents), JournalParse::ok);
  EXPECT_EQ(contents.entries.size(), 1u);
  // The header: short, or any byte changed.
  for (std::size_t cut = 0; cut < JOURNAL_HEADER_BYTES; ++cut)
    EXPECT_EQ(parse_journal(Bytes(bytes.begin(), bytes.begin() + cut), contents), JournalParse::header_bad);
  for (std::size_t at = 0; at < JOURNAL_HEADER_BYTES; ++at) {
    Bytes broken = bytes;
    broken[at] ^= 0x80;
    EXPECT_EQ(parse_journal(broken, contents), JournalParse::header_bad) << "byte " << at;
  }
}

TEST(JournalRangesTest, WholeGranulesAreSavedOnceAndNothingBeyondTheLengthAtOpen) {
  using R = std::vector<JournalRanges::Range>;
  JournalRanges set;
  set.reset(100);   // granules [0,16) ... [96,100)
  EXPECT_EQ(set.missing(0, 10), (R{{0, 16}}));
  EXPECT_EQ(set.missing(20, 40), (R{{16, 48}}));
  EXPECT_EQ(set.missing(90, 200), (R{{80, 100}}));   // cut to the length at open
  EXPECT_EQ(set.missing(100, 120), R{});
  EXPECT_EQ(set.missing(5, 5), R{});
  set.add(20, 21);   // marks [16, 32)
  EXPECT_EQ(set.missing(0, 50), (R{{0, 16}, {32, 64}}));
  EXPECT_TRUE(set.holds(16, 32));
  EXPECT_FALSE(set.holds(16, 33));
  set.add(0, 100);
  EXPECT_TRUE(set.holds(0, 100));
  EXPECT_TRUE(set.holds(0, 1000));
  // A free stretch marks only the granules wholly inside it; one that reaches the length at
  // open marks the last, partial granule too.
  set.reset(100);
  set.add_inside(10, 50);   // [16, 48)
  EXPECT_EQ(set.missing(0, 100), (R{{0, 16}, {48, 100}}));
  set.add_inside(70, 100);   // [80, 100)
  EXPECT_EQ(set.missing(0, 100), (R{{0, 16}, {48, 80}}));
  set.add_inside(49, 63);   // no whole granule
  EXPECT_EQ(set.missing(0, 100), (R{{0, 16}, {48, 80}}));
  // Long stretches, across words of the map.
  set.reset(100000);
  set.add_inside(1000, 90000);
  EXPECT_EQ(set.missing(0, 100000), (R{{0, 1008}, {90000, 100000}}));
  set.add(1007, 1009);
  EXPECT_EQ(set.missing(0, 2000), (R{{0, 992}}));
  // The marked runs, cut to the range asked for and to the length at open.
  auto marked = [&](std::int64_t begin, std::int64_t end) {
    R out;
    set.for_each_marked(begin, end, [&](std::int64_t first, std::int64_t second) { out.emplace_back(first, second); });
    return out;
  };
  EXPECT_EQ(marked(0, 2000), (R{{992, 2000}}));
  EXPECT_EQ(marked(995, 1003), (R{{995, 1003}}));
  EXPECT_EQ(marked(0, 992), R{});
  EXPECT_EQ(marked(89990, 200000), (R{{89990, 90000}}));
  set.reset(100);
  set.add(20, 21);
  set.add(90, 100);
  EXPECT_EQ(marked(0, 1000), (R{{16, 32}, {80, 100}}));
}

TEST_F(StoreJournal, RollbackRestoresBytesAndLengthsExactly) {
  const StoreBytes at_open = leave_half_done_run();
  const StoreBytes left = store_bytes();
  ASSERT_TRUE(exists("DUPE.JNL"));
  ASSERT_GT(left.idx.size(), at_open.idx.size());
  ASSERT_GT(left.ixx.size(), at_open.ixx.size());   // the directory doubled
  open();
  EXPECT_FALSE(exists("DUPE.JNL"));
  EXPECT_EQ(records_of(store_bytes()), records_of(at_open));
  EXPECT_EQ(store_bytes().ixx, at_open.ixx);
  EXPECT_EQ(store_bytes().izx, at_open.izx);
  EXPECT_EQ(lookup(200 * 0x9E3779B1u), (std::vector<std::int32_t>{0}));
  EXPECT_EQ(lookup(7 * 0x9E3779B1u), (std::vector<std::int32_t>{1, 7}));
  close();
  EXPECT_EQ(records_of(store_bytes()), records_of(at_open));
  EXPECT_EQ(store_bytes().ixx, at_open.ixx);
  EXPECT_EQ(store_bytes().izx, at_open.izx);
}

TEST_F(StoreJournal, TornLastEntryIsIgnored) {
  const StoreBytes at_open = leave_half_done_run();
  const Bytes journal = file("DUPE.JNL");
  JournalContents contents;
  ASSERT_EQ(parse_journal(journal, contents), JournalParse::ok);
  ASSERT_GE(contents.entries.size(), 2u);
  // A last entry cut short, as a write of the journal cut by a crash leaves it (the store then
  // had none of that entry's changes): the entries before it still roll the store back.
  const JournalEntry& last = contents.entries.back();
  Bytes torn(journal.begin(), journal.end() - 4 - static_cast<std::ptrdiff_t>(last.bytes.size() / 2));
  put_file("DUPE.JNL", torn);
  // The range of the torn entry never changed in such a store: give it its original bytes.
  StoreBytes left = store_bytes();
  Bytes& target = last.file == 0 ? left.idx : last.file == 1 ? left.ixx : left.izx;
  std::copy(last.bytes.begin(), last.bytes.end(), target.begin() + last.offset);
  put_file("DUPE.IDX", left.idx);
  put_file("DUPE.IXX", left.ixx);
  put_file("DUPE.IZX", left.izx);
  open();
  close();
  EXPECT_FALSE(exists("DUPE.JNL"));
  EXPECT_EQ(records_of(store_bytes()), records_of(at_open));
  EXPECT_EQ(store_bytes().ixx, at_open.ixx);
  EXPECT_EQ(store_bytes().izx, at_open.izx);
}

TEST_F(StoreJournal, DamagedHeaderDeletesTheJournalAndLeavesTheStore) {
  open();
  for (std::uint32_t key = 1; key <= 60; ++key) insert(key, key);
  close();
  const StoreBytes store = store_bytes();
  Bytes header;
  append_journal_header(header, {static_cast<std::uint32_t>(store.idx.size()), 4, 13});
  const Bytes entry_bytes(4, 0xEE);
  append_journal_entry(header, 1, 0, entry_bytes.data(), 4);
  const Bytes damaged[] = {
      Bytes(header.begin(), header.begin() + 10),   // short
      [&] { Bytes b = header; b[3] ^= 0x20; return b; }(),    // magic
      [&] { Bytes b = header; b[9] ^= 0x01; return b; }(),    // a length
      [&] { Bytes b = header; b[22] ^= 0x01; return b; }(),   // its CRC
      Bytes{},
  };
  for (const Bytes& journal : damaged) {
    put_file("DUPE.JNL", journal);
    put_file("DUPE.JN~", header);   // a header that never took its name: no store write followed
    open();
    EXPECT_FALSE(exists("DUPE.JNL")) << journal.size();
    EXPECT_EQ(file("DUPE.JN~"), journal);   // the dropped journal, retired; never read

    close();
    EXPECT_EQ(store_bytes().idx, store.idx);
    EXPECT_EQ(store_bytes().ixx, store.ixx);
    EXPECT_EQ(store_bytes().izx, store.izx);
  }
}

// A retired journal stays as DUPE.JN~, and the next journal is written over it: cut to its
// own length, with none of the former one's entries behind it.
TEST_F(StoreJournal, TheNextJournalIsWrittenOverTheRetiredOneAndEndsWithItsOwnEntries) {
  open();
  for (std::uint32_t key = 1; key <= 3000; ++key) insert(key * 0x9E3779B1u, key);
  close();
  open();
  for (std::uint32_t key = 1; key <= 3000; key += 2) insert(key * 0x9E3779B1u, key + 1);
  close();
  open();   // finishes the committed run and retires its journal
  close();
  ASSERT_FALSE(exists("DUPE.JNL"));
  const Bytes retired = file("DUPE.JN~");
  JournalContents big;
  ASSERT_EQ(parse_journal(retired, big), JournalParse::ok);
  ASSERT_GT(big.entries.size(), 100u);
  ASSERT_TRUE(big.committed);

  const StoreBytes at_open = store_bytes();
  open();
  insert(0xFEEDu, 1);
  close();
  EXPECT_FALSE(exists("DUPE.JN~"));   // it became DUPE.JNL
  const Bytes journal = file("DUPE.JNL");
  ASSERT_LT(journal.size(), retired.size());
  JournalContents contents;
  ASSERT_EQ(parse_journal(journal, contents), JournalParse::ok);
  ASSERT_TRUE(contents.committed);
  std::size_t length = JOURNAL_HEADER_BYTES + JOURNAL_LENGTHS_BYTES * contents.later_lengths.size();
  for (const JournalEntry& entry : contents.entries) length += JOURNAL_ENTRY_OVERHEAD + entry.bytes.size();
  for (const JournalEntry& entry : contents.written) length += JOURNAL_ENTRY_OVERHEAD + entry.bytes.size();
  EXPECT_EQ(length, contents.commit_at);   // the record right behind the last entry, and ending it
  put_file("DUPE.JNL", without_commit(journal));
  open();   // rolls back
  EXPECT_EQ(lookup(0xFEEDu), (std::vector<std::int32_t>{0}));   // absent again
  close();
  EXPECT_EQ(records_of(store_bytes()), records_of(at_open));
  EXPECT_EQ(store_bytes().izx, at_open.izx);
}

// Fails the Nth host call of a file or directory (EIO), counting from the scope's start.
class FailNthCallHost : public ForwardingHostCalls {
 public:
  explicit FailNthCallHost(long fail_at, HostCalls& inner = posix_host())
      : ForwardingHostCalls(inner), fail_at_(fail_at) {}
  long calls() const { return calls_; }
  int open(const char* p, int f, mode_t m) override { return hit() ? -1 : inner().open(p, f, m); }
  int close(int fd) override {
    if (hit()) {
      inner().close(fd);   // the descriptor goes all the same, as with a real failed close
      return -1;
    }
    return inner().close(fd);
  }
  ssize_t read(int fd, void* b, size_t n) override { return hit() ? -1 : inner().read(fd, b, n); }
  ssize_t write(int fd, const void* b, size_t n) override { return hit() ? -1 : inner().write(fd, b, n); }
  ssize_t pread(int fd, void* b, size_t n, off_t o) override { return hit() ? -1 : inner().pread(fd, b, n, o); }
  ssize_t pwrite(int fd, const void* b, size_t n, off_t o) override {
    return hit() ? -1 : inner().pwrite(fd, b, n, o);
  }
  ssize_t preadv(int fd, const struct iovec* v, int c, off_t o) override {
    return hit() ? -1 : inner().preadv(fd, v, c, o);
  }
  ssize_t pwritev(int fd, const struct iovec* v, int c, off_t o) override {
    return hit() ? -1 : inner().pwritev(fd, v, c, o);
  }
  int fstat(int fd, struct stat* st) override { return hit() ? -1 : inner().fstat(fd, st); }
  int fsync(int) override { return hit() ? -1 : 0; }
  int ftruncate(int fd, off_t l) override { return hit() ? -1 : inner().ftruncate(fd, l); }
  int stat(const char* p, struct stat* st) override { return hit() ? -1 : inner().stat(p, st); }
  int lstat(const char* p, struct stat* st) override { return hit() ? -1 : inner().lstat(p, st); }
  int unlink(const char* p) override { return hit() ? -1 : inner().unlink(p); }
  int rename(const char* f, const char* t) override { return hit() ? -1 : inner().rename(f, t); }
  int link(const char* f, const char* t) override { return hit() ? -1 : inner().link(f, t); }

 private:
  bool hit() {
    if (++calls_ != fail_at_) return false;
    errno = EIO;
    return true;
  }
  long fail_at_;
  long calls_ = 0;
};

TEST_F(StoreJournal, HostFailureAtEveryCallOfTheRepairLeavesAJournalThatStillRollsBack) {
  const StoreBytes at_open = leave_half_done_run();
  const StoreBytes left = store_bytes();
  const Bytes journal = file("DUPE.JNL");
  auto put_back_the_cut_short_run = [&] {
    put_file("DUPE.IDX", left.idx);
    put_file("DUPE.IXX", left.ixx);
    put_file("DUPE.IZX", left.izx);
    put_file("DUPE.JNL", journal);
  };
  FailNthCallHost counting(-1);
  {
    HostCallsScope scope(counting);
    open();
  }
  ASSERT_FALSE(exists("DUPE.JNL"));
  close();
  const long total = counting.calls();
  ASSERT_GT(total, 10);
  for (long n = 1; n <= total; ++n) {
    put_back_the_cut_short_run();
    const std::string where = "call " + std::to_string(n) + " of " + std::to_string(total);
    int opened;
    {
      FailNthCallHost failing(n);
      HostCallsScope scope(failing);
      opened = dupe_db_open(base(), db_, 'w');
    }
    if (opened == 0) {
      // The failure hit nothing the repair needed: it is done.
      EXPECT_FALSE(exists("DUPE.JNL")) << where;
      EXPECT_EQ(records_of(store_bytes()), records_of(at_open)) << where;
      close();
    } else if (exists("DUPE.JNL")) {
      EXPECT_EQ(file("DUPE.JNL"), journal) << where;   // the journal is never changed
    } else {
      // The repair was done and the journal gone before the failure: the store is back.
      EXPECT_EQ(records_of(store_bytes()), records_of(at_open)) << where;
      EXPECT_EQ(store_bytes().ixx, at_open.ixx) << where;
      EXPECT_EQ(store_bytes().izx, at_open.izx) << where;
    }
    open();
    EXPECT_FALSE(exists("DUPE.JNL")) << where;
    close();
    ASSERT_EQ(records_of(store_bytes()), records_of(at_open)) << where;
    ASSERT_EQ(store_bytes().ixx, at_open.ixx) << where;
    ASSERT_EQ(store_bytes().izx, at_open.izx) << where;
  }
}

TEST_F(StoreJournal, HostFailureAtEveryCallOfTheOpenThatFinishesACommittedRun) {
  // A committed run (this boot, or another with the run intact); the open that finishes it
  // fails at each of its host calls in turn. Whatever failed, a later open gives the run
  // whole, or (when a sync failed, so the run may not be on disk) the store at its open:
  // never a mix.
  open();
  for (std::uint32_t key = 1; key <= 120; ++key) insert(key * 0x9E3779B1u, key);
  close();
  open();
  close();
  const StoreBytes at_open = store_bytes();
  open();
  for (std::uint32_t key = 121; key <= 300; ++key) insert(key * 0x9E3779B1u, key);
  close();
  const StoreBytes closed = store_bytes();
  const Bytes journal = file("DUPE.JNL");
  const Bytes uncommitted = without_commit(journal);
  auto put_back = [&] {
    put_file("DUPE.IDX", closed.idx);
    put_file("DUPE.IXX", closed.ixx);
    put_file("DUPE.IZX", closed.izx);
    put_file("DUPE.JNL", journal);
  };
  OtherBootHost another("another-boot");
  for (HostCalls* boot : {static_cast<HostCalls*>(&posix_host()), static_cast<HostCalls*>(&another)}) {
    const std::string name = boot == &another ? "another boot" : "this boot";
    put_back();
    FailNthCallHost counting(-1, *boot);
    {
      HostCallsScope scope(counting);
      open();
    }
    close();
    const long total = counting.calls();
    ASSERT_GT(total, 5) << name;
    for (long n = 1; n <= total; ++n) {
      put_back();
      const std::string where = name + ", call " + std::to_string(n) + " of " + std::to_string(total);
      int opened;
      {
        FailNthCallHost failing(n, *boot);
        HostCallsScope scope(failing);
        opened = dupe_db_open(base(), db_, 'w');
      }
      if (opened == 0) close();
      if (opened != 0 && exists("DUPE.JNL")) {
        const Bytes left = file("DUPE.JNL");
        EXPECT_TRUE(left == journal || left == uncommitted) << where;
      }
      HostCallsScope scope(*boot);
      open();
      EXPECT_FALSE(exists("DUPE.JNL")) << where;
      close();
      const StoreBytes now = store_bytes();
      const bool kept = now.idx == closed.idx && now.ixx == closed.ixx && now.izx == closed.izx;
      const bool rolled_back =
          records_of(now) == records_of(at_open) && now.ixx == at_open.ixx && now.izx == at_open.izx;
      EXPECT_TRUE(kept || rolled_back) << where;
      ASSERT_TRUE(verify_store(now).ok) << where;
    }
  }
}

}  // namespace
}  // namespace vx
