// Rebuilds through TEMPHASH.~~~ (the directory doubling and every close): the temporary lies
// beside the store, and a failed replace loses no file of the store.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "checker/profile.h"
#include "platform/drive_map.h"
#include "platform/host_calls.h"
#include "store_fixture.h"

namespace vx {
namespace {

bool ends_with(const char* text, const char* tail) {
  const std::size_t n = std::strlen(text), m = std::strlen(tail);
  return n >= m && std::strcmp(text + n - m, tail) == 0;
}

// Records the files created, and fails renames onto names with a given ending.
class RecordingHost : public ForwardingHostCalls {
 public:
  explicit RecordingHost(HostCalls& inner) : ForwardingHostCalls(inner) {}
  std::vector<std::string> created;
  std::vector<std::string> fail_rename_to;
  int open(const char* p, int f, mode_t m) override {
    if (f & O_CREAT) created.emplace_back(p);
    return inner().open(p, f, m);
  }
  int rename(const char* from, const char* to) override {
    for (const std::string& tail : fail_rename_to) {
      if (ends_with(to, tail.c_str())) {
        errno = EXDEV;
        return -1;
      }
    }
    return inner().rename(from, to);
  }
  int fsync(int) override { return 0; }
};

using StoreRebuild = StoreTest;

TEST_F(StoreRebuild, TemporaryLiesBesideTheStoreNotInTheCurrentDirectory) {
  make_dir("C:\\PCB\\VEXTREL");
  ASSERT_EQ(change_directory("C:\\"), DosError::ok);
  RecordingHost recording(posix_host());
  {
    HostCallsScope scope(recording);
    ASSERT_EQ(dupe_db_open("C:\\PCB\\VEXTREL\\DUPE", db_, 'w'), 0);
    for (std::uint32_t key = 1; key <= 51; ++key) insert(key, key);   // one doubling
    close();
  }
  int temporaries = 0;
  for (const std::string& path : recording.created) {
    if (path.find("TEMPHASH.~~~") == std::string::npos) continue;
    ++temporaries;
    EXPECT_EQ(path, host_path("C:\\PCB\\VEXTREL\\TEMPHASH.~~~"));
  }
  EXPECT_GE(temporaries, 3);   // creation's close, the doubling, the run's close
  EXPECT_FALSE(exists("C:\\TEMPHASH.~~~"));
  EXPECT_FALSE(exists("C:\\PCB\\VEXTREL\\TEMPHASH.~~~"));
  EXPECT_EQ(read_file("C:\\PCB\\VEXTREL\\DUPE.IXX").size(), 8u);
}

TEST_F(StoreRebuild, FailedReplaceKeepsTheOldFilesAndTheNextOpenRollsBack) {
  open();
  for (std::uint32_t key = 1; key <= 50; ++key) insert(key, key);
  close();
  const StoreBytes before = store_bytes();

  RecordingHost failing(posix_host());
  failing.fail_rename_to = {".IXX", ".IZX"};
  {
    HostCallsScope scope(failing);
    open();
    insert(51, 51);   // needs a doubling, whose replace fails: nothing is stored
    EXPECT_EQ(lookup(51), (std::vector<std::int32_t>{0}));
    EXPECT_EQ(lookup(7), (std::vector<std::int32_t>{1, 7}));
    EXPECT_EQ(file("DUPE.IXX"), before.ixx);
    insert(7, 70);   // a second size needs no split and is written
    EXPECT_EQ(lookup(7), (std::vector<std::int32_t>{2, 7, 70}));
    close();         // the free list cannot be written: the whole run is rolled back
  }
  EXPECT_EQ(file("DUPE.IXX"), before.ixx);
  EXPECT_EQ(file("DUPE.IZX"), before.izx);
  EXPECT_TRUE(exists("DUPE.JNL"));
  EXPECT_FALSE(exists("TEMPHASH.~~~"));

  open();
  for (std::uint32_t key = 1; key <= 50; ++key)
    ASSERT_EQ(lookup(key), (std::vector<std::int32_t>{1, static_cast<std::int32_t>(key)})) << key;
  EXPECT_EQ(lookup(51), (std::vector<std::int32_t>{0}));
  close();
  EXPECT_FALSE(exists("DUPE.JNL"));
  const CheckResult check = verify_store(store_bytes());
  EXPECT_TRUE(check.ok) << check.message;
  EXPECT_EQ(check.facts.keys, 50);
}

TEST_F(StoreRebuild, TwoCheckersFindingNoStoreBothKeepTheirKeys) {
  for (int round = 0; round < 6; ++round) {
    for (const char* name : {"DUPE.IDX", "DUPE.IXX", "DUPE.IZX", "DUPE.JNL"})
      std::filesystem::remove(host(name));
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::fflush(nullptr);
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
      children[c] = fork();
      if (children[c] == 0) {
        ::close(go[1]);
        char start;
        if (::read(go[0], &start, 1) != 1) _exit(5);
        DupeDatabase db;
        if (dupe_db_open("C:\\DUPE", db, 'w') != 0) _exit(3);
        for (std::uint32_t key = 1; key <= 80; ++key) dupe_db_insert(db, 1000u * (c + 1) + key, key);
        dupe_db_close(db);
        _exit(0);
      }
    }
    ::close(go[0]);
    ASSERT_EQ(::write(go[1], "gg", 2), 2);
    ::close(go[1]);
    // The DOS profile waits about ten seconds for the store, so both get it; the OS/2 profile
    // tries without a pause and the second may give up ("cannot open", exit 3).
    bool stored[2] = {false, false};
    for (int c = 0; c < 2; ++c) {
      int status = 0;
      waitpid(children[c], &status, 0);
      ASSERT_TRUE(WIFEXITED(status)) << "round " << round;
      stored[c] = WEXITSTATUS(status) == 0;
      if (kProfile.retry_pause_ms > 0) {
        ASSERT_TRUE(stored[c]) << "round " << round;
      }
      if (!stored[c]) {
        ASSERT_EQ(WEXITSTATUS(status), 3) << "round " << round;
      }
    }
    ASSERT_TRUE(stored[0] || stored[1]) << "round " << round;
    open();
    for (std::uint32_t c = 0; c < 2; ++c)
      for (std::uint32_t key = 1; key <= 80 && stored[c]; ++key)
        ASSERT_EQ(lookup(1000u * (c + 1) + key), (std::vector<std::int32_t>{1, static_cast<std::int32_t>(key)}))
            << "round " << round << " checker " << c << " key " << key;
    close();
    ASSERT_TRUE(verify_store(store_bytes()).ok);
  }
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// Counts the pauses between open attempts instead of sleeping them.
class CountingSleepHost : public ForwardingHostCalls {
 public:
  CountingSleepHost() : ForwardingHostCalls(posix_host()) {}
  long pauses = 0;
  long paused_ms = 0;
  int nanosleep(const struct timespec* request, struct timespec*) override {
    ++pauses;
    paused_ms += request->tv_sec * 1000 + request->tv_nsec / 1000000;
    return 0;
  }
  int fsync(int) override { return 0; }
};

TEST_F(StoreRebuild, SecondCheckerGivesUpAfterItsTriesAndChangesNothing) {
  open();
  for (std::uint32_t key = 1; key <= 20; ++key) insert(key, key);
  close();
  const StoreBytes before = store_bytes();
  open();   // the first checker holds the store
  CountingSleepHost sleeping;
  {
    HostCallsScope scope(sleeping);
    DupeDatabase second;
    EXPECT_EQ(dupe_db_open(base(), second, 'w'), 1);
    EXPECT_FALSE(dupe_db_is_open(second));
    EXPECT_EQ(dupe_db_lookup(second, 5), (std::vector<std::int32_t>{-1}));
  }
  // 1000 attempts: the DOS profile pauses 10 ms after each failed one but the last (about ten
  // seconds in all); the OS/2 profile tries again at once.
  EXPECT_EQ(sleeping.pauses, kProfile.retry_pause_ms > 0 ? 999 : 0);
  EXPECT_EQ(sleeping.paused_ms, 999L * kProfile.retry_pause_ms);
  EXPECT_EQ(lookup(5), (std::vector<std::int32_t>{1, 5}));
  close();
  EXPECT_EQ(store_bytes().idx, before.idx);
  EXPECT_EQ(store_bytes().ixx, before.ixx);
  EXPECT_EQ(store_bytes().izx, before.izx);
}

}  // namespace
}  // namespace vx
