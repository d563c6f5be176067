// The commit record that a clean close appends to the journal, and what the next open does
// with it: this boot, another boot with the run intact or torn, a record torn or damaged.
#include <gtest/gtest.h>

#include <map>

#include "checker/database/commit_record.h"
#include "checker/database/journal_format.h"
#include "checker/database/written_pages.h"
#include "store_fixture.h"

namespace vx {
namespace {

// Counts the fsyncs of each file, by the host path it was opened with (fsync is free).
class SyncCountingHost : public ForwardingHostCalls {
 public:
  SyncCountingHost() : ForwardingHostCalls(posix_host()) {}
  int open(const char* p, int f, mode_t m) override {
    const int fd = inner().open(p, f, m);
    if (fd >= 0) paths_[fd] = p;
    return fd;
  }
  int fsync(int fd) override {
    // A descriptor opened before the scope: its path from the kernel.
    if (!paths_.contains(fd)) paths_[fd] = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd)).string();
    ++synced[paths_[fd]];
    events.push_back("fsync " + std::filesystem::path(paths_[fd]).filename().string());
    return 0;
  }
  int rename(const char* from, const char* to) override {
    events.push_back("rename " + std::filesystem::path(from).filename().string() + " " +
                     std::filesystem::path(to).filename().string());
    return inner().rename(from, to);
  }
  std::map<std::string, int> synced;
  std::vector<std::string> events;   // fsyncs (by file name; a directory by its own) and renames

 private:
  std::map<int, std::string> paths_;
};

class StoreCommit : public StoreTest {
 protected:
  // A store of 400 keys with no journal beside it, then a run that adds 300 more (splits, a
  // doubling) and closes. Keeps the store at that run's open and as it closed.
  void run_and_close() {
    open();
    for (std::uint32_t key = 1; key <= 400; ++key) insert(key * 0x9E3779B1u, key);
    close();
    open();
    close();
    ASSERT_FALSE(exists("DUPE.JNL"));
    at_open_ = store_bytes();
    open();
    for (std::uint32_t key = 401; key <= 700; ++key) insert(key * 0x9E3779B1u, key);
    close();
    closed_ = store_bytes();
    journal_ = file("DUPE.JNL");
    ASSERT_GT(closed_.ixx.size(), at_open_.ixx.size());   // the directory doubled
  }
  void put_back(const StoreBytes& files, const Bytes& journal) {
    put_file("DUPE.IDX", files.idx);
    put_file("DUPE.IXX", files.ixx);
    put_file("DUPE.IZX", files.izx);
    put_file("DUPE.JNL", journal);
  }
  void expect_store(const StoreBytes& want, const std::string& where) {
    EXPECT_EQ(store_bytes().idx, want.idx) << where;
    EXPECT_EQ(store_bytes().ixx, want.ixx) << where;
    EXPECT_EQ(store_bytes().izx, want.izx) << where;
  }
  // The store as it was at the run's open, as a rollback gives it back.
  void expect_rolled_back(const std::string& where) {
    EXPECT_FALSE(exists("DUPE.JNL")) << where;
    EXPECT_EQ(records_of(store_bytes()), records_of(at_open_)) << where;
    EXPECT_EQ(store_bytes().ixx, at_open_.ixx) << where;
    EXPECT_EQ(store_bytes().izx, at_open_.izx) << where;
  }
  StoreBytes at_open_, closed_;
  Bytes journal_;
};

TEST_F(StoreCommit, CloseLeavesAGoodRecordThatNamesEveryByteTheRunChanged) {
  run_and_close();
  JournalContents contents;
  ASSERT_EQ(parse_journal(journal_, contents), JournalParse::ok);
  ASSERT_TRUE(contents.committed);
  EXPECT_EQ(contents.commit.boot_id, host_boot_id());
  EXPECT_FALSE(contents.commit.boot_id.empty());
  EXPECT_EQ(contents.commit.lengths,
            (std::array<std::uint32_t, 3>{static_cast<std::uint32_t>(closed_.idx.size()),
                                          static_cast<std::uint32_t>(closed_.ixx.size()),
                                          static_cast<std::uint32_t>(closed_.izx.size())}));
  const Bytes* finals[3] = {&closed_.idx, &closed_.ixx, &closed_.izx};
  const Bytes* originals[3] = {&at_open_.idx, &at_open_.ixx, &at_open_.izx};
  std::vector<std::vector<bool>> covered(3);
  for (int f = 0; f < 3; ++f) covered[f].assign(finals[f]->size(), false);
  for (const CommitRange& range : contents.commit.ranges) {
    const Bytes& final_bytes = *finals[range.file];
    ASSERT_LE(std::uint64_t{range.offset} + range.length, final_bytes.size());
    EXPECT_EQ(range.crc, journal_crc(final_bytes.data() + range.offset, range.length));
    for (std::uint32_t at = range.offset; at < range.offset + range.length; ++at) covered[range.file][at] = true;
  }
  // Every byte that differs from the store at open, or lies beyond it, is in a range; the
  // files replaced whole (DUPE.IXX at the doubling, DUPE.IZX at close) are one range each.
  for (int f = 0; f < 3; ++f) {
    for (std::size_t at = 0; at < finals[f]->size(); ++at) {
      const bool changed = at >= originals[f]->size() || (*finals[f])[at] != (*originals[f])[at];
      if (changed) {
        ASSERT_TRUE(covered[f][at]) << "file " << f << " byte " << at;
      }
    }
  }
  EXPECT_TRUE(std::all_of(covered[1].begin(), covered[1].end(), [](bool b) { return b; }));
  EXPECT_TRUE(std::all_of(covered[2].begin(), covered[2].end(), [](bool b) { return b; }));
}

TEST_F(StoreCommit, RecordOfASmallRunNamesFewPagesWhateverTheStoreHolds) {
  open();
  for (std::uint32_t key = 1; key <= 10000; ++key) insert(key * 0x9E3779B1u, key);
  close();
  open();
  close();
  const StoreBytes at_open = store_bytes();
  ASSERT_GT(at_open.idx.size(), 20u * 4096);
  open();
  insert(0xFEEDu, 1);
  insert(0xBEEFu, 2);
  close();
  JournalContents contents;
  ASSERT_EQ(parse_journal(file("DUPE.JNL"), contents), JournalParse::ok);
  ASSERT_TRUE(contents.committed);
  // Two insertions rewrite at most four records and their directory entries: a few pages
  // of DUPE.IDX and DUPE.IXX, all of DUPE.IZX.
  std::uint64_t idx_bytes = 0, ixx_bytes = 0;
  for (const CommitRange& range : contents.commit.ranges) {
    if (range.file == 0) idx_bytes += range.length;
    if (range.file == 1) ixx_bytes += range.length;
  }
  EXPECT_GT(idx_bytes, 0u);
  EXPECT_LE(idx_bytes, 8u * 4096);
  EXPECT_LE(ixx_bytes, 4u * 4096);
}

TEST_F(StoreCommit, NextOpenOfThisBootSyncsTheStoreKeepsItAndDeletesTheJournal) {
  run_and_close();
  SyncCountingHost counting;
  {
    HostCallsScope scope(counting);
    open();
  }
  EXPECT_FALSE(exists("DUPE.JNL"));
  const std::string dir = root();
  for (const char* name : {"DUPE.IDX", "DUPE.IXX", "DUPE.IZX"})
    EXPECT_EQ(counting.synced[(std::filesystem::path(dir) / name).string()], 1) << name;
  // The store and its directory on disk first; only then the journal is retired, and its new
  // name made durable before the next journal may be written over it.
  const std::string d = std::filesystem::path(dir).filename().string();
  EXPECT_EQ(counting.events, (std::vector<std::string>{"fsync DUPE.IDX", "fsync DUPE.IXX", "fsync DUPE.IZX",
                                                       "fsync " + d, "rename DUPE.JNL DUPE.JN~", "fsync " + d}));
  EXPECT_EQ(lookup(700 * 0x9E3779B1u), (std::vector<std::int32_t>{1, 700}));
  close();
  expect_store(closed_, "after the next run");
}

// Counts the bytes read from DUPE.JNL.
class JournalReadsHost : public ForwardingHostCalls {
 public:
  JournalReadsHost() : ForwardingHostCalls(posix_host()) {}
  int open(const char* p, int f, mode_t m) override {
    const int fd = inner().open(p, f, m);
    if (fd >= 0) journal_[fd] = std::string_view(p).ends_with("DUPE.JNL");
    return fd;
  }
  ssize_t read(int fd, void* b, size_t n) override { return count(fd, inner().read(fd, b, n)); }
  ssize_t pread(int fd, void* b, size_t n, off_t o) override { return count(fd, inner().pread(fd, b, n, o)); }
  int fsync(int) override { return 0; }
  std::size_t bytes = 0;

 private:
  ssize_t count(int fd, ssize_t got) {
    if (got > 0 && journal_[fd]) bytes += static_cast<std::size_t>(got);
    return got;
  }
  std::map<int, bool> journal_;
};

TEST_F(StoreCommit, OpenThatFinishesACompleteRunReadsTheRecordNotTheEntries) {
  open();
  for (std::uint32_t key = 1; key <= 20000; ++key) insert(key * 0x9E3779B1u, key);
  close();
  open();
  close();
  open();
  for (std::uint32_t key = 1; key <= 20000; key += 2) insert(key * 0x9E3779B1u, key + 1);
  close();
  const Bytes journal = file("DUPE.JNL");
  JournalContents contents;
  ASSERT_EQ(parse_journal(journal, contents), JournalParse::ok);
  ASSERT_TRUE(contents.committed);
  const std::size_t record = journal.size() - contents.commit_at;
  ASSERT_GT(contents.commit_at, 4u * 16384);   // entries of several buffers' worth
  JournalReadsHost reads;
  {
    HostCallsScope scope(reads);
    open();
  }
  EXPECT_FALSE(exists("DUPE.JNL"));
  // The header and the record, each within one buffer of the stream.
  EXPECT_LE(reads.bytes, 2 * 16384 + record);
  close();
}

TEST_F(StoreCommit, CloseSyncsNothingButTheJournalBeforeItsFirstWriteBack) {
  open();
  for (std::uint32_t key = 1; key <= 400; ++key) insert(key * 0x9E3779B1u, key);
  close();
  open();
  close();
  open();
  for (std::uint32_t key = 401; key <= 450; ++key) insert(key * 0x9E3779B1u, key);
  SyncCountingHost counting;
  {
    HostCallsScope scope(counting);
    close();
  }
  // The journal is synced before each write-back (and, when the close makes it, its name
  // with the directory); no file of the store, and no TEMPHASH.~~~, is synced.
  int store_syncs = 0, journal_syncs = 0, directory_syncs = 0;
  for (const auto& [path, n] : counting.synced) {
    if (path.ends_with("DUPE.JN~") || path.ends_with("DUPE.JNL")) journal_syncs += n;
    else if (std::filesystem::is_directory(path)) directory_syncs += n;
    else store_syncs += n;
  }
  EXPECT_EQ(store_syncs, 0);
  EXPECT_GE(journal_syncs, 1);
  EXPECT_LE(directory_syncs, 1);
  JournalContents contents;
  ASSERT_EQ(parse_journal(file("DUPE.JNL"), contents), JournalParse::ok);
  EXPECT_TRUE(contents.committed);
}

TEST_F(StoreCommit, AnotherBootWithEveryRangeIntactKeepsTheRun) {
  run_and_close();
  for (const char* id : {"another-boot", ""}) {   // "": the boot id cannot be read
    put_back(closed_, journal_);
    OtherBootHost boot(id);
    HostCallsScope scope(boot);
    open();
    EXPECT_FALSE(exists("DUPE.JNL")) << id;
    EXPECT_EQ(lookup(650 * 0x9E3779B1u), (std::vector<std::int32_t>{1, 650})) << id;
    close();
    expect_store(closed_, id);
  }
}

TEST_F(StoreCommit, AnotherBootWithARangeTornRollsTheRunBack) {
  run_and_close();
  // One page of DUPE.IDX that the run changed, back as it was: its write never reached the disk.
  StoreBytes torn_page = closed_;
  std::size_t at = 0;
  while (at < at_open_.idx.size() && at_open_.idx[at] == closed_.idx[at]) ++at;
  ASSERT_LT(at, at_open_.idx.size());
  const std::size_t page = at / 4096 * 4096, end = std::min(page + 4096, at_open_.idx.size());
  std::copy(at_open_.idx.begin() + static_cast<std::ptrdiff_t>(page),
            at_open_.idx.begin() + static_cast<std::ptrdiff_t>(end),
            torn_page.idx.begin() + static_cast<std::ptrdiff_t>(page));
  // DUPE.IDX cut short: what the run appended only partly there.
  StoreBytes cut = closed_;
  cut.idx.resize(closed_.idx.size() - 100);
  // DUPE.IZX the old one: its replace never reached the disk.
  StoreBytes old_izx = closed_;
  old_izx.izx = at_open_.izx;
  const std::pair<const char*, const StoreBytes*> cases[] = {
      {"a page torn", &torn_page}, {"DUPE.IDX cut short", &cut}, {"the old DUPE.IZX", &old_izx}};
  for (const auto& [name, files] : cases) {
    put_back(*files, journal_);
    OtherBootHost boot("another-boot");
    HostCallsScope scope(boot);
    open();
    EXPECT_EQ(lookup(650 * 0x9E3779B1u), (std::vector<std::int32_t>{0})) << name;
    EXPECT_EQ(lookup(400 * 0x9E3779B1u), (std::vector<std::int32_t>{1, 400})) << name;
    close();
    expect_rolled_back(name);
    ASSERT_TRUE(verify_store(store_bytes()).ok) << name;
  }
}

TEST_F(StoreCommit, RecordCutShortOrDamagedRollsTheRunBack) {
  run_and_close();
  JournalContents contents;
  ASSERT_EQ(parse_journal(journal_, contents), JournalParse::ok);
  ASSERT_TRUE(contents.committed);
  const std::size_t record = contents.commit_at, size = journal_.size();
  std::vector<std::pair<std::string, Bytes>> cases;
  for (std::size_t cut : {record + 1, record + 9, record + (size - record) / 2, size - 1})
    cases.emplace_back("cut at " + std::to_string(cut), Bytes(journal_.begin(), journal_.begin() + static_cast<std::ptrdiff_t>(cut)));
  for (std::size_t flip : {record + 3, record + 12, size - 6, size - 1}) {
    Bytes damaged = journal_;
    damaged[flip] ^= 0x10;
    cases.emplace_back("byte " + std::to_string(flip) + " changed", damaged);
  }
  Bytes longer = journal_;
  longer.push_back(0);
  cases.emplace_back("a byte after it", longer);
  for (const auto& [name, journal] : cases) {
    put_back(closed_, journal);
    open();
    close();
    expect_rolled_back(name);
  }
}

TEST(CommitRecordFormat, WholeAndGoodOrNoRecord) {
  CommitRecord record;
  record.boot_id = "boot";
  record.lengths = {8192, 64, 21};
  record.ranges = {{0, 4096, 4096, 0x11223344u}, {1, 0, 64, 0x55667788u}, {2, 0, 21, 0x99AABBCCu}};
  Bytes bytes{9, 9, 9};   // what stands before it
  append_commit_record(bytes, record);
  ASSERT_EQ(bytes.size(), 3u + 8 + 1 + 4 + 12 + 4 + 3 * 13 + 4 + 4);
  CommitRecord back;
  ASSERT_TRUE(parse_commit_record(bytes, 3, back));
  EXPECT_EQ(back, record);
  for (std::size_t cut = 3; cut < bytes.size(); ++cut)
    EXPECT_FALSE(parse_commit_record(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)), 3, back))
        << "cut at " << cut;
  for (std::size_t at = 3; at < bytes.size(); ++at) {
    Bytes broken = bytes;
    broken[at] ^= 0x01;
    EXPECT_FALSE(parse_commit_record(broken, 3, back)) << "byte " << at;
  }
  // A range past its file's final length, or of no file, is no record even with a good CRC.
  for (CommitRange bad : {CommitRange{0, 8000, 193, 0}, CommitRange{3, 0, 1, 0}}) {
    CommitRecord wrong = record;
    wrong.ranges.push_back(bad);
    Bytes out;
    append_commit_record(out, wrong);
    EXPECT_FALSE(parse_commit_record(out, 0, back));
  }
}

TEST(CommitRecordFormat, CheckReadsOnlyTheRangesAndComparesLengthsFirst) {
  const Bytes idx(10000, 0x5A);
  CommitRecord record;
  record.lengths = {10000, 0, 0};
  record.ranges = {{0, 4096, 100, journal_crc(idx.data() + 4096, 100)}};
  std::vector<std::pair<std::int64_t, std::size_t>> reads;
  auto reader = [&](int, std::int64_t offset, std::uint8_t* out, std::size_t n) {
    reads.emplace_back(offset, n);
    std::copy_n(idx.begin() + offset, n, out);
    return true;
  };
  EXPECT_EQ(check_commit(record, {10000, 0, 0}, reader), CommitCheck::intact);
  EXPECT_EQ(reads, (std::vector<std::pair<std::int64_t, std::size_t>>{{4096, 100}}));
  EXPECT_EQ(check_commit(record, {9999, 0, 0}, reader), CommitCheck::mismatch);
  record.ranges[0].crc ^= 1;
  EXPECT_EQ(check_commit(record, {10000, 0, 0}, reader), CommitCheck::mismatch);
  EXPECT_EQ(check_commit(record, {10000, 0, 0}, [](int, std::int64_t, std::uint8_t*, std::size_t) { return false; }),
            CommitCheck::failed);
}

TEST(WrittenPagesTest, PagesMergedAndCutToTheFinalLength) {
  using R = std::vector<WrittenPages::Range>;
  WrittenPages pages;
  EXPECT_TRUE(pages.empty());
  EXPECT_EQ(pages.ranges(100000), R{});
  pages.add(10, 11);
  pages.add(4096 * 3 + 5, 4096 * 4 + 1);   // pages 3 and 4
  pages.add(4096 * 2, 4096 * 2);           // nothing
  EXPECT_EQ(pages.ranges(100000), (R{{0, 4096}, {4096 * 3, 4096 * 5}}));
  EXPECT_EQ(pages.ranges(4096 * 3 + 7), (R{{0, 4096}, {4096 * 3, 4096 * 3 + 7}}));
  pages.add(4096 * 1000, 4096 * 1000 + 1);   // far beyond, across words of the map
  EXPECT_EQ(pages.ranges(4096 * 2000).back(), (WrittenPages::Range{4096 * 1000, 4096 * 1001}));
  pages.mark_whole();
  EXPECT_EQ(pages.ranges(77), (R{{0, 77}}));
  EXPECT_EQ(pages.ranges(0), R{});
  pages.reset();
  EXPECT_TRUE(pages.empty());
}

TEST(BootId, ReadThroughTheHostAndEmptyWhenItCannotBe) {
  {
    OtherBootHost boot("0f9e8d7c-6b5a-4321-8765-43210fedcba9");
    HostCallsScope scope(boot);
    EXPECT_EQ(host_boot_id(), "0f9e8d7c-6b5a-4321-8765-43210fedcba9");
  }
  {
    OtherBootHost boot("");
    HostCallsScope scope(boot);
    EXPECT_EQ(host_boot_id(), "");
  }
  {
    OtherBootHost boot(std::string(BOOT_ID_MAX + 1, 'x'));
    HostCallsScope scope(boot);
    EXPECT_EQ(host_boot_id(), "");
  }
  {
    OtherBootHost boot(std::string(BOOT_ID_MAX, 'y'));
    HostCallsScope scope(boot);
    EXPECT_EQ(host_boot_id(), std::string(BOOT_ID_MAX, 'y'));
  }
}

}  // namespace
}  // namespace vx
