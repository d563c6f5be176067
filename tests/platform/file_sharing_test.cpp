// Sharing modes: opens in one process and in two processes conflict the same way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <string>

#include "platform/file_stream.h"
#include "platform/host_calls.h"
#include "tests/support/temp_drive.h"

namespace vx {
namespace {

struct Open {
  OpenMode mode;
  Share share;
};

std::string describe(const Open& o) {
  const char* modes[] = {"read", "update", "create", "create_new", "append"};
  const char* shares[] = {"deny_none", "deny_write", "deny_read_write"};
  return std::string(modes[static_cast<int>(o.mode)]) + "/" + shares[static_cast<int>(o.share)];
}

struct SharingCase {
  Open first;
  Open second;
  bool allowed;
};

// DOS file sharing: the second open fails when it wants an access the first denies, or denies
// an access the first has.
const SharingCase kCases[] = {
    {{OpenMode::read, Share::deny_none}, {OpenMode::read, Share::deny_none}, true},
    {{OpenMode::read, Share::deny_none}, {OpenMode::update, Share::deny_none}, true},
    {{OpenMode::read, Share::deny_write}, {OpenMode::read, Share::deny_write}, true},
    {{OpenMode::read, Share::deny_write}, {OpenMode::read, Share::deny_none}, true},
    {{OpenMode::read, Share::deny_write}, {OpenMode::update, Share::deny_none}, false},
    {{OpenMode::read, Share::deny_write}, {OpenMode::append, Share::deny_none}, false},
    {{OpenMode::read, Share::deny_none}, {OpenMode::read, Share::deny_write}, true},
    {{OpenMode::update, Share::deny_none}, {OpenMode::read, Share::deny_write}, false},
    {{OpenMode::update, Share::deny_none}, {OpenMode::update, Share::deny_none}, true},
    {{OpenMode::update, Share::deny_write}, {OpenMode::read, Share::deny_none}, true},
    {{OpenMode::update, Share::deny_write}, {OpenMode::update, Share::deny_none}, false},
    {{OpenMode::update, Share::deny_read_write}, {OpenMode::read, Share::deny_none}, false},
    {{OpenMode::update, Share::deny_read_write}, {OpenMode::update, Share::deny_read_write},
     false},
    {{OpenMode::read, Share::deny_none}, {OpenMode::update, Share::deny_read_write}, false},
    {{OpenMode::append, Share::deny_none}, {OpenMode::read, Share::deny_read_write}, false},
    {{OpenMode::append, Share::deny_none}, {OpenMode::append, Share::deny_none}, true},
    {{OpenMode::append, Share::deny_none}, {OpenMode::read, Share::deny_write}, false},
    {{OpenMode::append, Share::deny_write}, {OpenMode::read, Share::deny_none}, true},
    {{OpenMode::create, Share::deny_read_write}, {OpenMode::read, Share::deny_none}, false},
};

class Sharing : public test::TempDrive {};

TEST_F(Sharing, TwoOpensInOneProcessConflictAsUnderDos) {
  for (const SharingCase& c : kCases) {
    write_file("C:\\SHARED.DAT", "data");
    FileStream first;
    ASSERT_EQ(first.open("C:\\SHARED.DAT", c.first.mode, c.first.share), DosError::ok)
        << describe(c.first);
    FileStream second;
    EXPECT_EQ(second.open("C:\\shared.dat", c.second.mode, c.second.share),
              c.allowed ? DosError::ok : DosError::sharing_violation)
        << describe(c.first) << " then " << describe(c.second);
  }
}

TEST_F(Sharing, LocksGoWithTheClose) {
  write_file("C:\\SHARED.DAT", "data");
  FileStream first;
  ASSERT_EQ(first.open("C:\\SHARED.DAT", OpenMode::update, Share::deny_read_write), DosError::ok);
  FileStream second;
  EXPECT_EQ(second.open("C:\\SHARED.DAT", OpenMode::read, Share::deny_none),
            DosError::sharing_violation);
  ASSERT_EQ(first.close(), DosError::ok);
  EXPECT_EQ(second.open("C:\\SHARED.DAT", OpenMode::read, Share::deny_none), DosError::ok);
}

TEST_F(Sharing, ARefusedOpenLeavesNoLockBehind) {
  write_file("C:\\SHARED.DAT", "data");
  FileStream reader;
  ASSERT_EQ(reader.open("C:\\SHARED.DAT", OpenMode::read, Share::deny_none), DosError::ok);
  FileStream refused;
  EXPECT_EQ(refused.open("C:\\SHARED.DAT", OpenMode::update, Share::deny_read_write),
            DosError::sharing_violation);
  // Had the refused open kept its "denies write" byte, this writer would now be refused.
  FileStream writer;
  EXPECT_EQ(writer.open("C:\\SHARED.DAT", OpenMode::update, Share::deny_none), DosError::ok);
}

// The child opens the file, reports through a pipe, and holds it until told to go.
TEST_F(Sharing, OpensInTwoProcessesConflictTheSameWay) {
  for (const SharingCase& c : kCases) {
    write_file("C:\\SHARED.DAT", "data");
    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      close(go[1]);
      FileStream held;
      char status = held.open("C:\\SHARED.DAT", c.first.mode, c.first.share) == DosError::ok
                        ? 'y'
                        : 'n';
      if (write(ready[1], &status, 1) != 1) _exit(2);
      char byte;
      if (read(go[0], &byte, 1) < 0) _exit(3);
      _exit(0);   // the locks go with the process
    }
    close(ready[1]);
    close(go[0]);
    char status = 0;
    ASSERT_EQ(read(ready[0], &status, 1), 1);
    ASSERT_EQ(status, 'y') << describe(c.first);
    FileStream second;
    EXPECT_EQ(second.open("C:\\SHARED.DAT", c.second.mode, c.second.share),
              c.allowed ? DosError::ok : DosError::sharing_violation)
        << "other process: " << describe(c.first) << ", here: " << describe(c.second);
    (void)second.close();
    close(go[1]);
    int wait_status = 0;
    ASSERT_EQ(waitpid(child, &wait_status, 0), child);
    EXPECT_TRUE(WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0);
    close(ready[0]);
    // With the holder gone, the second open always succeeds.
    EXPECT_EQ(second.open("C:\\SHARED.DAT", c.second.mode, c.second.share), DosError::ok);
  }
}

// Pauses after every look at another open's locks, as a busy machine may between two
// calls; it widens the moment in which two opens overlap.
class SlowLockHost : public ForwardingHostCalls {
 public:
  using ForwardingHostCalls::ForwardingHostCalls;
  int fcntl_lock(int fd, int command, struct flock* lock) override {
    int result = ForwardingHostCalls::fcntl_lock(fd, command, lock);
    if (command == F_OFD_GETLK) {
      struct timespec pause = {0, 300000};
      ::nanosleep(&pause, nullptr);
    }
    return result;
  }
};

enum class RaceOutcome { one, both, neither, broken };

// One round of two processes opening C:\RACE.DAT at the same moment: a forked child with
// `child_open`, this process with `my_open`, both let go by one pipe. Which of them got the
// file; `broken` when the round itself failed (a pipe, the fork, the child).
RaceOutcome race_once(const Open& child_open, const Open& my_open) {
  int go[2], result[2], done[2];
  if (pipe(go) != 0 || pipe(result) != 0 || pipe(done) != 0) return RaceOutcome::broken;
  pid_t child = fork();
  if (child < 0) return RaceOutcome::broken;
  if (child == 0) {
    char byte;
    if (read(go[0], &byte, 1) != 1) _exit(2);
    FileStream f;
    char won = f.open("C:\\RACE.DAT", child_open.mode, child_open.share) == DosError::ok ? 'y' : 'n';
    if (write(result[1], &won, 1) != 1) _exit(3);
    if (read(done[0], &byte, 1) < 0) _exit(4);
    _exit(0);
  }
  bool ok = write(go[1], "g", 1) == 1;
  FileStream mine;
  const bool i_won = mine.open("C:\\RACE.DAT", my_open.mode, my_open.share) == DosError::ok;
  char child_won = 0;
  ok = read(result[0], &child_won, 1) == 1 && ok;
  (void)mine.close();
  ok = write(done[1], "d", 1) == 1 && ok;
  int status = 0;
  ok = waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
  for (int fd : {go[0], go[1], result[0], result[1], done[0], done[1]}) close(fd);
  if (!ok) return RaceOutcome::broken;
  if (i_won && child_won == 'y') return RaceOutcome::both;
  if (!i_won && child_won == 'n') return RaceOutcome::neither;
  return RaceOutcome::one;
}

// Two processes open the same file for exclusive update at the same moment, many times
// over: exactly one of them gets it, never both and never neither.
TEST_F(Sharing, OfTwoSimultaneousExclusiveOpensExactlyOneWins) {
  write_file("C:\\RACE.DAT", "data");
  SlowLockHost slow(posix_host());
  HostCallsScope scope(slow);   // the child inherits it with the fork
  int both = 0, neither = 0;
  for (int round = 0; round < 200; ++round) {
    const Open exclusive{OpenMode::update, Share::deny_read_write};
    const RaceOutcome outcome = race_once(exclusive, exclusive);
    ASSERT_NE(outcome, RaceOutcome::broken);
    if (outcome == RaceOutcome::both) ++both;
    if (outcome == RaceOutcome::neither) ++neither;
  }
  EXPECT_EQ(both, 0);
  EXPECT_EQ(neither, 0);
}

// A scanning read (deny-write) and an exclusive update open at the same moment, many times
// over: the read takes its gate in one call with an announcement, and still exactly one of
// the two gets the file.
TEST_F(Sharing, OfAReaderAndAWriterOpeningTogetherExactlyOneWins) {
  write_file("C:\\RACE.DAT", "data");
  // Pauses after every lock call, so that an announcement and the look after it are far
  // apart and the other side can come in between.
  class EveryLockSlow : public ForwardingHostCalls {
   public:
    using ForwardingHostCalls::ForwardingHostCalls;
    int fcntl_lock(int fd, int command, struct flock* lock) override {
      int result = ForwardingHostCalls::fcntl_lock(fd, command, lock);
      struct timespec pause = {0, 200000};
      ::nanosleep(&pause, nullptr);
      return result;
    }
  };
  EveryLockSlow slow(posix_host());
  HostCallsScope scope(slow);   // the child inherits it with the fork
  int both = 0, neither = 0;
  for (int round = 0; round < 100; ++round) {
    // The two sides swap every round, so either may be the one that starts a moment later.
    const bool child_reads = round % 2 == 0;
    const Open reader{OpenMode::read, Share::deny_write};
    const Open writer{OpenMode::update, Share::deny_read_write};
    const RaceOutcome outcome = race_once(child_reads ? reader : writer, child_reads ? writer : reader);
    ASSERT_NE(outcome, RaceOutcome::broken);
    if (outcome == RaceOutcome::both) ++both;
    if (outcome == RaceOutcome::neither) ++neither;
  }
  EXPECT_EQ(both, 0);
  EXPECT_EQ(neither, 0);
}

// Counts the lock calls.
class CountingLockHost : public ForwardingHostCalls {
 public:
  using ForwardingHostCalls::ForwardingHostCalls;
  int fcntl_lock(int fd, int command, struct flock* lock) override {
    ++calls;
    return ForwardingHostCalls::fcntl_lock(fd, command, lock);
  }
  int calls = 0;
};

// Which bytes of a file another open description sees held, as "0:shared 1:free ...".
std::string lock_bytes(int probe) {
  const off_t base = 0x7FFFFFFFFFFFFFBF;
  std::string out;
  for (int b = 0; b <= 4; ++b) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = base + b;
    lock.l_len = 1;
    EXPECT_EQ(fcntl(probe, F_OFD_GETLK, &lock), 0);
    out += std::to_string(b) + ":" +
           (lock.l_type == F_UNLCK ? "free" : lock.l_type == F_RDLCK ? "shared" : "exclusive") +
           " ";
  }
  return out;
}

// Neighbouring lock bytes go in one call: a scanning read and a store's exclusive open take
// four lock calls each, and hold exactly their bytes afterwards.
TEST_F(Sharing, TheUsualOpensTakeFourLockCalls) {
  write_file("C:\\FILE.DAT", "data");
  int probe = ::open(host_path("C:\\FILE.DAT").c_str(), O_RDONLY);
  ASSERT_GE(probe, 0);
  CountingLockHost counting(posix_host());
  HostCallsScope scope(counting);
  {
    FileStream reader;
    ASSERT_EQ(reader.open("C:\\FILE.DAT", OpenMode::read, Share::deny_write), DosError::ok);
    EXPECT_EQ(counting.calls, 4);
    EXPECT_EQ(lock_bytes(probe), "0:shared 1:free 2:free 3:shared 4:free ");
  }
  counting.calls = 0;
  {
    FileStream store;
    ASSERT_EQ(store.open("C:\\FILE.DAT", OpenMode::update, Share::deny_read_write),
              DosError::ok);
    EXPECT_EQ(counting.calls, 4);
    EXPECT_EQ(lock_bytes(probe), "0:shared 1:shared 2:shared 3:shared 4:free ");
  }
  EXPECT_EQ(lock_bytes(probe), "0:free 1:free 2:free 3:free 4:free ");
  ::close(probe);
}

// A read that finds the gate held (by a writer that stopped inside its open) waits for it
// as long as any open does, then goes on without it: it gets the file, holds its own bytes
// and takes nothing of the gate.
TEST_F(Sharing, AReadThatFindsTheGateHeldGoesOnWithoutIt) {
  write_file("C:\\FILE.DAT", "data");
  int holder = ::open(host_path("C:\\FILE.DAT").c_str(), O_RDWR);
  int probe = ::open(host_path("C:\\FILE.DAT").c_str(), O_RDONLY);
  ASSERT_GE(holder, 0);
  ASSERT_GE(probe, 0);
  struct flock gate {};
  gate.l_type = F_WRLCK;
  gate.l_whence = SEEK_SET;
  gate.l_start = 0x7FFFFFFFFFFFFFBF + 4;
  gate.l_len = 1;
  ASSERT_EQ(fcntl(holder, F_OFD_SETLK, &gate), 0);
  for (Share share : {Share::deny_write, Share::deny_none}) {
    FileStream reader;
    ASSERT_EQ(reader.open("C:\\FILE.DAT", OpenMode::read, share), DosError::ok);
    EXPECT_EQ(lock_bytes(probe), share == Share::deny_write
                                     ? "0:shared 1:free 2:free 3:shared 4:exclusive "
                                     : "0:shared 1:free 2:free 3:free 4:exclusive ");
  }
  gate.l_type = F_UNLCK;
  ASSERT_EQ(fcntl(holder, F_OFD_SETLK, &gate), 0);
  EXPECT_EQ(lock_bytes(probe), "0:free 1:free 2:free 3:free 4:free ");
  ::close(holder);
  ::close(probe);
}

// The example of docs/file-sharing-locks.md: which lock bytes each open holds, as the host
// reports them to a separate open file description that asks.
TEST_F(Sharing, TheLockBytesOfTheWorkedExample) {
  write_file("C:\\SCANNED.ZIP", "PK");
  const off_t base = 0x7FFFFFFFFFFFFFBF;
  int probe = ::open(host_path("C:\\SCANNED.ZIP").c_str(), O_RDWR);
  ASSERT_GE(probe, 0);
  auto held = [&](int byte) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = base + byte;
    lock.l_len = 1;
    EXPECT_EQ(fcntl(probe, F_OFD_GETLK, &lock), 0);
    if (lock.l_type == F_UNLCK) return std::string("free");
    return std::string(lock.l_type == F_RDLCK ? "shared" : "exclusive");
  };
  auto bytes = [&] {
    std::string out;
    for (int b = 0; b <= 4; ++b) out += std::to_string(b) + ":" + held(b) + " ";
    return out;
  };
  EXPECT_EQ(bytes(), "0:free 1:free 2:free 3:free 4:free ");
  FileStream reader;
  ASSERT_EQ(reader.open("C:\\SCANNED.ZIP", OpenMode::read, Share::deny_write), DosError::ok);
  EXPECT_EQ(bytes(), "0:shared 1:free 2:free 3:shared 4:free ");
  FileStream second;
  ASSERT_EQ(second.open("C:\\SCANNED.ZIP", OpenMode::read, Share::deny_none), DosError::ok);
  FileStream store;
  EXPECT_EQ(store.open("C:\\SCANNED.ZIP", OpenMode::update, Share::deny_read_write),
            DosError::sharing_violation);
  EXPECT_EQ(bytes(), "0:shared 1:free 2:free 3:shared 4:free ");
  ASSERT_EQ(reader.close(), DosError::ok);
  EXPECT_EQ(bytes(), "0:shared 1:free 2:free 3:free 4:free ");
  ASSERT_EQ(second.close(), DosError::ok);
  ASSERT_EQ(store.open("C:\\SCANNED.ZIP", OpenMode::update, Share::deny_read_write),
            DosError::ok);
  EXPECT_EQ(bytes(), "0:shared 1:shared 2:shared 3:shared 4:free ");
  ::close(probe);
}

}  // namespace
}  // namespace vx
