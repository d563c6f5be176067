// A run that ends without its close, anywhere: the next open finds a store that verifies and
// holds everything stored up to the last clean close.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <random>
#include <vector>

#include "platform/host_calls.h"
#include "store_fixture.h"

namespace vx {
namespace {

constexpr int kStopped = 86;   // exit status of a child that the crashing host stopped

// Stops the process at its Nth change of a file: a write is cut in the middle (half of its
// bytes reach the file), a rename, link, unlink, truncation or creation is done and then the
// process ends, as a power cut or a kill would leave it.
class CrashingHost : public ForwardingHostCalls {
 public:
  CrashingHost(HostCalls& inner, long stop_at) : ForwardingHostCalls(inner), stop_at_(stop_at) {}
  long changes() const { return changes_; }

  ssize_t pwrite(int fd, const void* b, size_t n, off_t o) override {
    if (++changes_ == stop_at_) {
      inner().pwrite(fd, b, n / 2, o);
      _exit(kStopped);
    }
    return inner().pwrite(fd, b, n, o);
  }
  ssize_t pwritev(int fd, const struct iovec* v, int c, off_t o) override {
    if (++changes_ == stop_at_) {
      // Half of the bytes of all the buffers, in order: the first buffers whole, then part.
      std::size_t half = 0;
      for (int i = 0; i < c; ++i) half += v[i].iov_len;
      half /= 2;
      std::vector<struct iovec> cut;
      for (int i = 0; i < c && half > 0; ++i) {
        cut.push_back({v[i].iov_base, std::min(v[i].iov_len, half)});
        half -= cut.back().iov_len;
      }
      if (!cut.empty()) inner().pwritev(fd, cut.data(), static_cast<int>(cut.size()), o);
      _exit(kStopped);
    }
    return inner().pwritev(fd, v, c, o);
  }
  ssize_t write(int fd, const void* b, size_t n) override {
    if (++changes_ == stop_at_) {
      inner().write(fd, b, n / 2);
      _exit(kStopped);
    }
    return inner().write(fd, b, n);
  }
  int fsync(int) override { return 0; }
  int rename(const char* f, const char* t) override { return after(inner().rename(f, t)); }
  int link(const char* f, const char* t) override { return after(inner().link(f, t)); }
  int unlink(const char* p) override { return after(inner().unlink(p)); }
  int ftruncate(int fd, off_t l) override { return after(inner().ftruncate(fd, l)); }
  int open(const char* p, int f, mode_t m) override {
    return (f & O_CREAT) ? after(inner().open(p, f, m)) : inner().open(p, f, m);
  }

 private:
  int after(int result) {
    if (++changes_ == stop_at_) _exit(kStopped);
    return result;
  }
  long stop_at_;
  long changes_ = 0;
};

// Runs `work` in a child stopped at its Nth change (0: never); returns the exit status.
template <typename Work>
int run_child(long stop_at, Work work, HostCalls& inner = posix_host()) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    CrashingHost crashing(inner, stop_at);
    HostCallsScope scope(crashing);
    work();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

long count_changes(auto work, HostCalls& inner = posix_host()) {
  CrashingHost counting(inner, -1);
  {
    HostCallsScope scope(counting);
    work();
  }
  return counting.changes();
}

using StoreCrash = StoreTest;

void insert_range(std::uint32_t from, std::uint32_t to) {
  DupeDatabase db;
  if (dupe_db_open("C:\\DUPE", db, 'w') != 0) _exit(3);
  for (std::uint32_t key = from; key <= to; ++key) dupe_db_insert(db, key * 0x9E3779B1u, key);
  dupe_db_close(db);
}

// Opens, checks every key of [1, clean] and the store's rules, and closes.
void expect_recovered(StoreTest& t, DupeDatabase& db, std::uint32_t clean, std::uint32_t at_most,
                      const std::string& where) {
  ASSERT_EQ(dupe_db_open("C:\\DUPE", db, 'w'), 0) << where;
  for (std::uint32_t key = 1; key <= at_most; ++key) {
    const std::vector<std::int32_t> found = dupe_db_lookup(db, key * 0x9E3779B1u);
    ASSERT_GE(found[0], 0) << where;
    if (key <= clean) {
      ASSERT_EQ(found, (std::vector<std::int32_t>{1, static_cast<std::int32_t>(key)}))
          << where << " key " << key;
    }
  }
  dupe_db_close(db);
  (void)t;
}

TEST_F(StoreCrash, StopAtEveryChangeOfARunWithSplitsAndDoublings) {
  // 120 keys stored cleanly (D = 2), then a run adds keys 121..260, which splits buckets and
  // doubles the directory; it is stopped at each of its changes in turn, the close's write
  // back, the unsynced replace of DUPE.IZX and the commit record among them. The run is all
  // or nothing: stopped before its record is whole, it is rolled back; it never loses a key
  // of the clean store.
  insert_range(1, 120);
  insert_range(1, 0);   // the next open finishes the committed run: no journal stands
  ASSERT_FALSE(exists("DUPE.JNL"));
  const StoreBytes clean = store_bytes();
  ASSERT_TRUE(verify_store(clean).ok);
  auto reset = [&] {
    put_file("DUPE.IDX", clean.idx);
    put_file("DUPE.IXX", clean.ixx);
    put_file("DUPE.IZX", clean.izx);
    std::filesystem::remove(host("DUPE.JNL"));
  };
  const long total = count_changes([] { insert_range(121, 260); });
  const StoreBytes full = store_bytes();
  ASSERT_GT(verify_store(full).facts.global_depth, clean.izx[0]);
  ASSERT_GT(total, 8);
  // The run's last change is its commit record, appended to the journal.
  JournalContents journal;
  ASSERT_EQ(parse_journal(file("DUPE.JNL"), journal), JournalParse::ok);
  ASSERT_TRUE(journal.committed);
  for (long n = 1; n <= total; ++n) {
    reset();
    const std::string where = "stopped at change " + std::to_string(n) + " of " + std::to_string(total);
    ASSERT_EQ(run_child(n, [] { insert_range(121, 260); }), kStopped) << where;
    expect_recovered(*this, db_, 120, 260, where);
    const CheckResult check = verify_store(store_bytes());
    ASSERT_TRUE(check.ok) << where << ": " << check.message;
    EXPECT_FALSE(exists("DUPE.JNL")) << where;
    ASSERT_EQ(dupe_db_open("C:\\DUPE", db_, 'w'), 0) << where;
    int found = 0;
    for (std::uint32_t key = 121; key <= 260; ++key) found += dupe_db_lookup(db_, key * 0x9E3779B1u)[0] > 0;
    dupe_db_close(db_);
    EXPECT_EQ(found, 0) << where << ": a run stopped before its commit record is rolled back";
  }
  // Not stopped: the record is whole and the next open keeps the run.
  reset();
  ASSERT_EQ(run_child(0, [] { insert_range(121, 260); }), 0);
  expect_recovered(*this, db_, 260, 260, "the whole run");
  EXPECT_FALSE(exists("DUPE.JNL"));
}

TEST_F(StoreCrash, StopAtChangesOfARunWhoseStreamsWriteBackAsTheyGo) {
  // Streams that may hold only a few blocks write changes back long before the close, the
  // same blocks again and again: the files then hold, where the run stopped, bytes of a
  // write-back that later ones changed further. The journal notes each before it reaches a
  // file, so the next open still rolls the run back, never taking the files for another
  // store's.
  insert_range(1, 1500);
  insert_range(1, 0);
  const StoreBytes clean = store_bytes();
  ASSERT_GT(clean.idx.size(), 3u * 4096);
  auto small_run = [] {
    DupeDatabase db;
    db.journal->held_memory_limit = 2 * 4096;
    if (dupe_db_open("C:\\DUPE", db, 'w') != 0) _exit(3);
    for (std::uint32_t key = 1501; key <= 1700; ++key) dupe_db_insert(db, key * 0x9E3779B1u, key);
    for (std::uint32_t key = 1; key <= 1500; key += 7) dupe_db_insert(db, key * 0x9E3779B1u, key + 1);
    dupe_db_close(db);
  };
  const long total = count_changes(small_run);
  JournalContents journal;
  ASSERT_EQ(parse_journal(file("DUPE.JNL"), journal), JournalParse::ok);
  ASSERT_GT(journal.later_lengths.size(), 10u) << "the run wrote back many times";
  for (long n = 1; n <= total; n += std::max<long>(1, total / 60)) {
    put_file("DUPE.IDX", clean.idx);
    put_file("DUPE.IXX", clean.ixx);
    put_file("DUPE.IZX", clean.izx);
    std::filesystem::remove(host("DUPE.JNL"));
    const std::string where = "stopped at change " + std::to_string(n) + " of " + std::to_string(total);
    ASSERT_EQ(run_child(n, small_run), kStopped) << where;
    expect_recovered(*this, db_, 1500, 1700, where);
    EXPECT_FALSE(exists("DUPE.J01")) << where;
    EXPECT_EQ(records_of(store_bytes()), records_of(clean)) << where;
    EXPECT_EQ(store_bytes().ixx, clean.ixx) << where;
  }
}

TEST_F(StoreCrash, StopDuringTheRepairItself) {
  // A run stopped half-way leaves DUPE.JNL; the open that repairs is stopped too, at each of
  // its changes; a later open still repairs.
  insert_range(1, 120);
  insert_range(1, 0);   // no journal stands
  const StoreBytes clean = store_bytes();
  const long total = count_changes([] { insert_range(121, 260); });
  for (long first : {total / 3, total / 2, total - 3}) {
    put_file("DUPE.IDX", clean.idx);
    put_file("DUPE.IXX", clean.ixx);
    put_file("DUPE.IZX", clean.izx);
    std::filesystem::remove(host("DUPE.JNL"));
    ASSERT_EQ(run_child(first, [] { insert_range(121, 260); }), kStopped);
    ASSERT_TRUE(exists("DUPE.JNL"));
    const StoreBytes broken = store_bytes();
    const Bytes journal = file("DUPE.JNL");
    const long repair = count_changes([] { insert_range(1, 0); });
    ASSERT_GT(repair, 0);
    for (long n = 1; n < repair; ++n) {
      put_file("DUPE.IDX", broken.idx);
      put_file("DUPE.IXX", broken.ixx);
      put_file("DUPE.IZX", broken.izx);
      put_file("DUPE.JNL", journal);
      const std::string where = "run stopped at " + std::to_string(first) + ", repair at " + std::to_string(n);
      ASSERT_EQ(run_child(n, [] { insert_range(1, 0); }), kStopped) << where;
      expect_recovered(*this, db_, 120, 260, where);
      ASSERT_TRUE(verify_store(store_bytes()).ok) << where << ": " << verify_store(store_bytes()).message;
    }
  }
}

TEST_F(StoreCrash, StopDuringTheOpenThatFinishesACommittedRun) {
  // A run that closed cleanly leaves its journal with a commit record; the next open, which
  // syncs the store and deletes the journal (this boot, or another with the run intact) or
  // rolls the run back (another boot, a page of the run lost), is stopped at each of its
  // changes; a later open still finishes it the same way.
  insert_range(1, 120);
  insert_range(1, 0);
  const StoreBytes clean = store_bytes();
  insert_range(121, 260);
  const StoreBytes closed = store_bytes();
  const Bytes journal = file("DUPE.JNL");
  StoreBytes torn = closed;
  std::size_t at = 0;
  while (at < clean.idx.size() && clean.idx[at] == closed.idx[at]) ++at;
  ASSERT_LT(at, clean.idx.size());
  const std::size_t page = at / 4096 * 4096;
  std::copy(clean.idx.begin() + static_cast<std::ptrdiff_t>(page),
            clean.idx.begin() + static_cast<std::ptrdiff_t>(std::min(page + 4096, clean.idx.size())),
            torn.idx.begin() + static_cast<std::ptrdiff_t>(page));
  OtherBootHost another("another-boot");
  struct Case {
    const char* name;
    HostCalls* boot;
    const StoreBytes* files;
    bool kept;
  };
  const Case cases[] = {{"this boot", &posix_host(), &closed, true},
                        {"another boot", &another, &closed, true},
                        {"another boot, a page lost", &another, &torn, false}};
  for (const Case& c : cases) {
    auto reset = [&] {
      put_file("DUPE.IDX", c.files->idx);
      put_file("DUPE.IXX", c.files->ixx);
      put_file("DUPE.IZX", c.files->izx);
      put_file("DUPE.JNL", journal);
    };
    reset();
    const long repair = count_changes([] { insert_range(1, 0); }, *c.boot);
    ASSERT_GT(repair, 0) << c.name;
    for (long n = 1; n <= repair; ++n) {
      reset();
      const std::string where = std::string(c.name) + ", stopped at change " + std::to_string(n) + " of " +
                                std::to_string(repair);
      ASSERT_EQ(run_child(n, [] { insert_range(1, 0); }, *c.boot), kStopped) << where;
      HostCallsScope scope(*c.boot);
      expect_recovered(*this, db_, c.kept ? 260 : 120, 260, where);
      ASSERT_TRUE(verify_store(store_bytes()).ok) << where << ": " << verify_store(store_bytes()).message;
      EXPECT_FALSE(exists("DUPE.JNL")) << where;
      if (c.kept) {
        EXPECT_EQ(store_bytes().idx, closed.idx) << where;
        EXPECT_EQ(store_bytes().ixx, closed.ixx) << where;
        EXPECT_EQ(store_bytes().izx, closed.izx) << where;
      } else {
        EXPECT_EQ(records_of(store_bytes()), records_of(clean)) << where;
        EXPECT_EQ(store_bytes().ixx, clean.ixx) << where;
        EXPECT_EQ(store_bytes().izx, clean.izx) << where;
      }
    }
  }
}

// The child's progress, in memory it shares with the parent: inserts done since it started.
// The parent picks the moment of the kill from this count, never from the clock, so the kill
// falls anywhere between an open and its close however fast or loaded the machine is.
struct Progress {
  std::atomic<std::uint32_t> inserts{0};
};
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

TEST_F(StoreCrash, KilledAtRandomMomentsWhileInserting) {
  // A child inserts keys without end, closing cleanly after every 200 and reporting each
  // clean close through a pipe. Once it has reported one, the parent kills it at a random
  // insert of the next run: from its open (insert 200) through its close (insert 400). The
  // child keeps going while the parent reacts, so the kill lands inside an insert, an open or
  // a close, wherever it happens to be.
  constexpr std::uint32_t kPerRun = 200;
  void* shared = mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  std::mt19937 random(777);
  std::uint32_t clean = 0;
  for (int round = 0; round < 25; ++round) {
    Progress* progress = new (shared) Progress;
    const std::uint32_t kill_at = kPerRun + static_cast<std::uint32_t>(random() % (kPerRun + 1));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      ::close(fds[0]);
      for (std::uint32_t next = clean + 1;; next += kPerRun) {
        DupeDatabase db;
        if (dupe_db_open("C:\\DUPE", db, 'w') != 0) _exit(3);
        for (std::uint32_t key = next; key < next + kPerRun; ++key) {
          const std::uint32_t crc = key * 0x9E3779B1u;
          if (dupe_db_lookup(db, crc)[0] == 0) dupe_db_insert(db, crc, key);
          progress->inserts.fetch_add(1, std::memory_order_relaxed);
        }
        dupe_db_close(db);
        const std::uint32_t done = next + kPerRun - 1;
        if (::write(fds[1], &done, sizeof done) != sizeof done) _exit(4);
      }
    }
    ::close(fds[1]);
    const std::string round_name = "round " + std::to_string(round);
    // The first clean close of this child; a child that ends before it is a failure.
    std::uint32_t done = 0;
    const bool reported = ::read(fds[0], &done, sizeof done) == sizeof done;
    int status = 0;
    pid_t ended = 0;   // the child, once it has ended on its own
    if (reported) {
      clean = std::max(clean, done);
      while (progress->inserts.load(std::memory_order_relaxed) < kill_at &&
             (ended = waitpid(pid, &status, WNOHANG)) == 0)
        sched_yield();
    }
    if (ended == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(reported) << round_name << ": the child ended with status " << status
                          << " before its first clean close";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << round_name;
    while (::read(fds[0], &done, sizeof done) == sizeof done) clean = std::max(clean, done);
    ::close(fds[0]);
    const std::string where = round_name + ", killed at insert " + std::to_string(kill_at) +
                              " or later, clean up to " + std::to_string(clean);
    expect_recovered(*this, db_, clean, clean + kPerRun, where);
    const CheckResult check = verify_store(store_bytes());
    ASSERT_TRUE(check.ok) << where << ": " << check.message;
    ASSERT_GE(check.facts.keys, clean) << where;
  }
  munmap(shared, sizeof(Progress));
  // Every round added at least one clean close of 200 new keys.
  EXPECT_GE(clean, 25u * kPerRun);
}

// Kills its own process (SIGKILL) at the kth host call made inside a doubling, a close or an
// open of the store, once armed: a doubling from the creation of TEMPHASH.~~~ while no close
// runs to the replace that ends it, a close while `in_close` is set by the child around
// dupe_db_close, an open while `in_open` is set around dupe_db_open (which finishes the
// committed run of the close before). `zone` picks which of them count.
enum class Zone { doubling, close, open };

class ZoneKillHost : public ForwardingHostCalls {
 public:
  ZoneKillHost(Zone zone, long kill_at) : ForwardingHostCalls(posix_host()), zone_(zone), kill_at_(kill_at) {}
  bool armed = false;
  bool in_close = false;
  bool in_open = false;

  int open(const char* p, int f, mode_t m) override {
    if ((f & O_CREAT) && std::string_view(p).ends_with("TEMPHASH.~~~") && !in_close) in_doubling_ = true;
    count();
    return inner().open(p, f, m);
  }
  int rename(const char* f, const char* t) override {
    count();
    const int result = inner().rename(f, t);
    in_doubling_ = false;
    return result;
  }
  int close(int fd) override { return count(), inner().close(fd); }
  ssize_t read(int fd, void* b, size_t n) override { return count(), inner().read(fd, b, n); }
  ssize_t write(int fd, const void* b, size_t n) override { return count(), inner().write(fd, b, n); }
  ssize_t pread(int fd, void* b, size_t n, off_t o) override { return count(), inner().pread(fd, b, n, o); }
  ssize_t pwrite(int fd, const void* b, size_t n, off_t o) override {
    return count(), inner().pwrite(fd, b, n, o);
  }
  ssize_t preadv(int fd, const struct iovec* v, int c, off_t o) override {
    return count(), inner().preadv(fd, v, c, o);
  }
  ssize_t pwritev(int fd, const struct iovec* v, int c, off_t o) override {
    return count(), inner().pwritev(fd, v, c, o);
  }
  int fstat(int fd, struct stat* st) override { return count(), inner().fstat(fd, st); }
  int fsync(int) override { return count(), 0; }
  int ftruncate(int fd, off_t l) override { return count(), inner().ftruncate(fd, l); }
  int unlink(const char* p) override { return count(), inner().unlink(p); }
  int link(const char* f, const char* t) override { return count(), inner().link(f, t); }

 private:
  void count() {
    const bool inside = zone_ == Zone::close ? in_close : zone_ == Zone::open ? in_open : in_doubling_;
    if (armed && inside && ++calls_ == kill_at_) ::kill(::getpid(), SIGKILL);
  }
  Zone zone_;
  long kill_at_;
  long calls_ = 0;
  bool in_doubling_ = false;
};

TEST_F(StoreCrash, KilledInsideDoublingsClosesAndOpens) {
  // As above, a child inserts without end and reports each clean close; after its first one
  // it kills itself at a random host call inside a directory doubling, a close or an open
  // (rounds in turn). The next open must find everything up to the last clean close.
  // Each round starts from no store, where doublings come often (at 50, 100, 200, .. keys).
  constexpr std::uint32_t kPerRun = 200;
  std::mt19937 random(4242);
  for (int round = 0; round < 24; ++round) {
    for (const char* name : {"DUPE.IDX", "DUPE.IXX", "DUPE.IZX", "DUPE.JNL"}) std::filesystem::remove(host(name));
    std::uint32_t clean = 0;
    const Zone zone = round % 3 == 0 ? Zone::doubling : round % 3 == 1 ? Zone::close : Zone::open;
    const long kill_at = 1 + static_cast<long>(random() % (zone == Zone::doubling ? 8 : 40));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      ::close(fds[0]);
      ZoneKillHost killing(zone, kill_at);
      HostCallsScope scope(killing);
      for (std::uint32_t next = 1, runs = 0; runs < 400; next += kPerRun, ++runs) {
        DupeDatabase db;
        killing.in_open = true;
        if (dupe_db_open("C:\\DUPE", db, 'w') != 0) _exit(3);
        killing.in_open = false;
        for (std::uint32_t key = next; key < next + kPerRun; ++key) {
          const std::uint32_t crc = key * 0x9E3779B1u;
          if (dupe_db_lookup(db, crc)[0] == 0) dupe_db_insert(db, crc, key);
        }
        killing.in_close = true;
        dupe_db_close(db);
        killing.in_close = false;
        const std::uint32_t done = next + kPerRun - 1;
        if (::write(fds[1], &done, sizeof done) != sizeof done) _exit(4);
        killing.armed = true;
      }
      _exit(5);   // never reached the kill
    }
    ::close(fds[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    std::uint32_t done = 0;
    bool reported = false;
    while (::read(fds[0], &done, sizeof done) == sizeof done) {
      clean = std::max(clean, done);
      reported = true;
    }
    ::close(fds[0]);
    const std::string where = "round " + std::to_string(round) +
                              (zone == Zone::close  ? ", killed in a close"
                               : zone == Zone::open ? ", killed in an open"
                                                    : ", killed in a doubling") +
                              " at call " + std::to_string(kill_at) + ", clean up to " + std::to_string(clean);
    ASSERT_TRUE(reported) << where;
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << where << ", status " << status;
    expect_recovered(*this, db_, clean, clean + kPerRun, where);
    const CheckResult check = verify_store(store_bytes());
    ASSERT_TRUE(check.ok) << where << ": " << check.message;
    ASSERT_GE(check.facts.keys, clean) << where;
  }
}

}  // namespace
}  // namespace vx
