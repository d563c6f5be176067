// A journal beside files that are not its run's (a backup restored over the store or in its
// place, the store deleted and made anew, one or two of the files replaced or missing) is
// never applied to them, after a restart or in the same boot: the open sets it aside,
// untouched, under a name of its own and takes the store as it finds it. And a rollback never
// makes a file longer than its originals and the file's own length justify.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string_view>

#include "checker/database/journal_format.h"
#include "store_fixture.h"

namespace vx {
namespace {

constexpr std::uint32_t kBackupKeys = 2000;

std::uint32_t crc_of_key(std::uint32_t key) { return key * 0x9E3779B1u; }

// fsync fails for the store's own files (DUPE.IDX, DUPE.IXX, DUPE.IZX), not for the journal
// or a directory.
class FailingStoreSyncHost : public ForwardingHostCalls {
 public:
  FailingStoreSyncHost() : ForwardingHostCalls(posix_host()) {}
  int open(const char* path, int flags, mode_t mode) override {
    const int fd = inner().open(path, flags, mode);
    const std::string_view name(path);
    if (fd >= 0) store_[fd] = name.ends_with(".IDX") || name.ends_with(".IXX") || name.ends_with(".IZX");
    return fd;
  }
  int fsync(int fd) override {
    if (store_[fd]) {
      errno = EIO;
      return -1;
    }
    return 0;
  }

 private:
  std::map<int, bool> store_;
};

class StoreForeignJournal : public StoreTest {
 protected:
  void store_keys(std::uint32_t from, std::uint32_t to) {
    open();
    for (std::uint32_t key = from; key <= to; ++key) insert(crc_of_key(key), key);
    close();
  }
  // The backup: the signatures of 2000 files, closed and finished. Then two more runs; the
  // last one's journal stays beside the store with its commit record, as after every clean
  // close.
  void backup_then_more_runs() {
    store_keys(1, kBackupKeys);
    open();
    close();
    ASSERT_FALSE(exists("DUPE.JNL"));
    backup_ = store_bytes();
    store_keys(kBackupKeys + 1, 3000);
    store_keys(3001, 4000);
    ASSERT_TRUE(exists("DUPE.JNL"));
    closed_ = store_bytes();
    journal_ = file("DUPE.JNL");
  }
  // Puts files in place of the store's: written over the old ones (cp), or as new files renamed
  // over them (a restore that makes new files).
  void put_store(const StoreBytes& files, bool new_files) const {
    const std::pair<const char*, const Bytes*> parts[] = {
        {"DUPE.IDX", &files.idx}, {"DUPE.IXX", &files.ixx}, {"DUPE.IZX", &files.izx}};
    for (const auto& [name, bytes] : parts) {
      if (!new_files) {
        put_file(name, *bytes);
        continue;
      }
      put_file("RESTORED.TMP", *bytes);
      std::filesystem::rename(host("RESTORED.TMP"), host(name));
    }
  }
  void remove(const char* name) const { std::filesystem::remove(host(name)); }
  // Empties the drive, for the next case of a table.
  void clear() const {
    for (const auto& entry : std::filesystem::directory_iterator(root())) std::filesystem::remove_all(entry.path());
  }
  // The journal, set aside untouched under the first name, and named to the caller.
  void expect_set_aside(const std::string& where) const {
    EXPECT_FALSE(exists("DUPE.JNL")) << where;
    EXPECT_EQ(file("DUPE.J01"), journal_) << where;
    EXPECT_FALSE(exists("DUPE.J02")) << where;
    EXPECT_EQ(db_.notices.journal_set_aside, "C:\\DUPE.J01") << where;
  }
  // A build of the backup's own files: every one is found with its size, nothing after it is.
  void expect_backup_found(const std::string& where) {
    for (std::uint32_t key = 1; key <= kBackupKeys; ++key)
      ASSERT_EQ(lookup(crc_of_key(key)), (std::vector<std::int32_t>{1, static_cast<std::int32_t>(key)}))
          << where << ", key " << key;
    EXPECT_EQ(lookup(crc_of_key(3500)), (std::vector<std::int32_t>{0})) << where;
  }
  void expect_verified(const std::string& where) {
    const CheckResult check = verify_store(store_bytes());
    EXPECT_TRUE(check.ok) << where << ": " << check.message;
    const ToolRun run = tool("verify 'C:\\DUPE'");
    EXPECT_EQ(run.status, 0) << where << ": " << run.out;
  }

  StoreBytes backup_, closed_;
  Bytes journal_;
};

TEST_F(StoreForeignJournal, ABackupRestoredThenARestartIsTakenAsItIsAndABuildOfItsFilesFindsThemAll) {
  for (bool new_files : {false, true}) {
    const std::string where = new_files ? "restored as new files" : "copied over the store";
    clear();
    backup_then_more_runs();
    put_store(backup_, new_files);
    {
      OtherBootHost boot("boot-after-the-restore");
      HostCallsScope scope(boot);
      open();
    }
    expect_set_aside(where);
    expect_backup_found(where);
    close();
    EXPECT_EQ(store_bytes().idx, backup_.idx) << where;
    EXPECT_EQ(store_bytes().ixx, backup_.ixx) << where;
    EXPECT_EQ(store_bytes().izx, backup_.izx) << where;
    expect_verified(where);
  }
}

TEST_F(StoreForeignJournal, ABackupRestoredInTheSameBootIsTakenAsItIs) {
  backup_then_more_runs();
  put_store(backup_, false);
  open();
  expect_set_aside("the same boot");
  expect_backup_found("the same boot");
  close();
  EXPECT_EQ(store_bytes().idx, backup_.idx);
  expect_verified("the same boot");
}

TEST_F(StoreForeignJournal, FilesOfTheRecordsLengthsButNotItsBytesAreNeverWrittenWhenTheSyncFails) {
  // The same boot, files of the record's final lengths: the open keeps the run unless a sync
  // fails, when it would roll back. Here someone else changed the directory since the close:
  // no rollback may write into it.
  backup_then_more_runs();
  StoreBytes changed = closed_;
  for (std::size_t at = 0; at < changed.ixx.size(); ++at) changed.ixx[at] ^= 0x5A;
  put_store(changed, false);
  {
    FailingStoreSyncHost failing;
    HostCallsScope scope(failing);
    open();
  }
  expect_set_aside("a sync failed");
  EXPECT_EQ(store_bytes().idx, changed.idx);
  EXPECT_EQ(store_bytes().ixx, changed.ixx);
  EXPECT_EQ(store_bytes().izx, changed.izx);
}

TEST_F(StoreForeignJournal, TheStoreDeletedThenARestartThenARebuildWorks) {
  backup_then_more_runs();
  for (const char* name : {"DUPE.IDX", "DUPE.IXX", "DUPE.IZX"}) remove(name);
  OtherBootHost boot("boot-after-the-delete");
  HostCallsScope scope(boot);
  open();
  expect_set_aside("deleted");
  for (std::uint32_t key = 1; key <= 600; ++key) {
    ASSERT_EQ(lookup(crc_of_key(key)), (std::vector<std::int32_t>{0})) << key;   // a new store, readable
    insert(crc_of_key(key), key);
  }
  close();
  open();
  for (std::uint32_t key = 1; key <= 600; ++key)
    ASSERT_EQ(lookup(crc_of_key(key)), (std::vector<std::int32_t>{1, static_cast<std::int32_t>(key)})) << key;
  close();
  expect_verified("rebuilt");
}

TEST_F(StoreForeignJournal, OneOrTwoFilesRestoredOrMissingAreNeverWrittenByTheJournal) {
  struct Case {
    const char* name;
    bool idx, ixx, izx;   // restored from the backup (else as the last run closed)
    const char* missing;  // a file deleted, or nullptr
  };
  const Case cases[] = {
      {"DUPE.IDX restored", true, false, false, nullptr},
      {"DUPE.IXX restored", false, true, false, nullptr},
      {"DUPE.IDX and DUPE.IZX restored", true, false, true, nullptr},
      {"DUPE.IXX and DUPE.IZX restored", false, true, true, nullptr},
      {"DUPE.IXX missing", false, false, false, "DUPE.IXX"},
      {"DUPE.IDX missing", false, false, false, "DUPE.IDX"},
  };
  for (const Case& c : cases) {
    clear();
    backup_then_more_runs();
    StoreBytes files{c.idx ? backup_.idx : closed_.idx, c.ixx ? backup_.ixx : closed_.ixx,
                     c.izx ? backup_.izx : closed_.izx};
    put_store(files, false);
    if (c.missing) remove(c.missing);
    if (c.missing && std::string(c.missing) == "DUPE.IXX") files.ixx.clear();   // the open makes it, empty
    {
      OtherBootHost boot("boot-after-the-restore");
      HostCallsScope scope(boot);
      open();
    }
    expect_set_aside(c.name);
    if (c.missing && std::string(c.missing) == "DUPE.IDX") {
      // A new store, made as always when DUPE.IDX is missing.
      EXPECT_EQ(lookup(crc_of_key(1)), (std::vector<std::int32_t>{0})) << c.name;
      close();
      EXPECT_TRUE(verify_store(store_bytes()).ok) << c.name;
      continue;
    }
    // The files as they were put there: the open wrote none of them.
    EXPECT_EQ(store_bytes().idx, files.idx) << c.name;
    EXPECT_EQ(store_bytes().ixx, files.ixx) << c.name;
    EXPECT_EQ(store_bytes().izx, files.izx) << c.name;
    close();
  }
}

TEST_F(StoreForeignJournal, ASetAsideJournalNeverTakesANameInUse) {
  backup_then_more_runs();
  put_store(backup_, false);
  // DUPE.J01 is something else; DUPE.J02 is free.
  put_file("DUPE.J01", Bytes{1, 2, 3});
  open();
  EXPECT_EQ(db_.notices.journal_set_aside, "C:\\DUPE.J02");
  EXPECT_EQ(file("DUPE.J02"), journal_);
  EXPECT_EQ(file("DUPE.J01"), (Bytes{1, 2, 3}));
  close();
  // Every name taken: the open fails, and the journal and the names stay as they are.
  put_file("DUPE.JNL", journal_);
  for (int n = 1; n <= SET_ASIDE_NAMES; ++n) {
    const std::string name = "DUPE.J" + std::string(n < 10 ? "0" : "") + std::to_string(n);
    if (!exists(name)) put_file(name, Bytes{static_cast<std::uint8_t>(n)});
  }
  EXPECT_EQ(dupe_db_open(base(), db_, 'w'), 1);
  EXPECT_EQ(file("DUPE.JNL"), journal_);
  EXPECT_EQ(file("DUPE.J99"), (Bytes{99}));
  EXPECT_EQ(store_bytes().idx, backup_.idx);
  std::filesystem::remove(host("DUPE.J50"));
  open();
  EXPECT_EQ(db_.notices.journal_set_aside, "C:\\DUPE.J50");
  close();
}

TEST_F(StoreForeignJournal, LengthsBeyondTheFilesInAGoodHeaderNeverMakeAFileLonger) {
  store_keys(1, 300);
  open();
  close();
  const StoreBytes store = store_bytes();
  const auto idx = static_cast<std::uint32_t>(store.idx.size());
  const auto ixx = static_cast<std::uint32_t>(store.ixx.size());
  const auto izx = static_cast<std::uint32_t>(store.izx.size());
  // Headers whose CRC is right and whose lengths the files never had: no state of their run.
  int set_aside = 0;
  for (int version : {1, 2}) {
    Bytes journal;
    append_journal_header(journal, {0x7FFFFFF0u, 0x7FFFFFF0u, 0x7FFFFFF0u}, version);
    put_file("DUPE.JNL", journal);
    open();
    ++set_aside;
    EXPECT_EQ(db_.notices.journal_set_aside, "C:\\DUPE.J0" + std::to_string(set_aside)) << version;
    close();
    EXPECT_EQ(store_bytes().idx, store.idx) << version;
    EXPECT_EQ(store_bytes().ixx, store.ixx) << version;
    EXPECT_EQ(store_bytes().izx, store.izx) << version;
  }
  // A journal of an earlier build that fits (it can only judge by lengths, and DUPE.IZX may be
  // shorter than at open after a close whose new file never reached the disk), but says
  // DUPE.IZX was 100 bytes longer and holds none of its bytes: the rollback cuts nothing and
  // makes nothing longer.
  Bytes journal;
  append_journal_header(journal, {idx, ixx, izx + 100}, 1);
  put_file("DUPE.JNL", journal);
  open();
  EXPECT_TRUE(db_.notices.journal_set_aside.empty());
  EXPECT_FALSE(exists("DUPE.JNL"));
  close();
  EXPECT_EQ(store_bytes().izx, store.izx);
  EXPECT_EQ(store_bytes().idx, store.idx);
}

}  // namespace
}  // namespace vx
