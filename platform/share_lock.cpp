#include "platform/share_lock.h"

#include <cerrno>
#include <cstdint>

#include "platform/host_calls.h"

namespace vx {
namespace {

// Far above any file this system handles, and below the largest offset a lock can name.
constexpr off_t kLockBase = INT64_MAX - 64;

enum LockByte : int {
  has_read = 0,
  has_write = 1,
  denies_read = 2,
  denies_write = 3,
  gate = 4,   // held around announcing and looking
  kLockBytes = 5,
};

// A set of lock bytes, bit i for byte i. Neighbouring bytes of a set are locked, unlocked
// and looked at by one call each, since a lock may cover a range: the usual open then costs
// four calls instead of six to ten.
using ByteSet = unsigned;
constexpr ByteSet bit(LockByte which) { return ByteSet{1} << which; }

// How long an open waits for the gate before it goes on without it: far longer than any
// announce-and-look takes, short enough that a process stopped inside it costs little.
constexpr int kGateTries = 400;
constexpr long kGatePauseNs = 50000;

struct flock range_lock(short type, int first, int count) {
  struct flock lock{};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = kLockBase + first;
  lock.l_len = count;
  lock.l_pid = 0;   // required for open-file-description locks
  return lock;
}

// Calls `each(first, count)` for every run of neighbouring bytes of `set`, lowest first,
// until one returns false; returns false then.
template <typename Each>
bool for_each_run(ByteSet set, Each each) {
  for (int i = 0; i < kLockBytes;) {
    if ((set & (ByteSet{1} << i)) == 0) {
      ++i;
      continue;
    }
    int end = i;
    while (end < kLockBytes && (set & (ByteSet{1} << end)) != 0) ++end;
    if (!each(i, end - i)) return false;
    i = end;
  }
  return true;
}

// Takes shared locks on the bytes of `set`; false (errno kept) at the first refusal, with
// what was taken before still held.
bool announce(int fd, ByteSet set) {
  return for_each_run(set, [fd](int first, int count) {
    struct flock lock = range_lock(F_RDLCK, first, count);
    return host().fcntl_lock(fd, F_OFD_SETLK, &lock) == 0;
  });
}

// Gives back whatever this open holds of `set`; bytes it does not hold are left alone.
void withdraw(int fd, ByteSet set) {
  for_each_run(set, [fd](int first, int count) {
    struct flock lock = range_lock(F_UNLCK, first, count);
    host().fcntl_lock(fd, F_OFD_SETLK, &lock);
    return true;
  });
}

// -1 on a host failure, 1 when another open holds any byte of `set`, 0 when none does.
int held_by_other(int fd, ByteSet set) {
  int held = 0;
  for_each_run(set, [fd, &held](int first, int count) {
    // A write lock conflicts with every lock of another open description, so GETLK reports
    // any announcement in the range but our own.
    struct flock lock = range_lock(F_WRLCK, first, count);
    if (host().fcntl_lock(fd, F_OFD_GETLK, &lock) != 0) {
      held = -1;
      return false;
    }
    if (lock.l_type != F_UNLCK) held = 1;
    return held == 0;
  });
  return held;
}

// The gate serialises the opens that pass it, so of two opens that conflict exactly one
// succeeds. Announcing before looking is what keeps the scheme safe; the gate only keeps two
// racing opens from both failing. A writable descriptor takes it exclusively; a read-only
// one can take only a shared lock, which still excludes every writer.
bool enter_gate(int fd, bool writable) {
  struct flock lock = range_lock(writable ? F_WRLCK : F_RDLCK, gate, 1);
  for (int i = 0; i < kGateTries; ++i) {
    if (host().fcntl_lock(fd, F_OFD_SETLK, &lock) == 0) return true;
    if (errno != EAGAIN && errno != EACCES && errno != EINTR) return false;
    struct timespec pause = {0, kGatePauseNs};
    host().nanosleep(&pause, nullptr);
  }
  return false;
}

// The run of neighbouring bytes of `set` that holds `which` (empty when `which` is not in it).
ByteSet run_holding(ByteSet set, LockByte which) {
  ByteSet run = 0;
  for_each_run(set, [&](int first, int count) {
    const ByteSet span = ((ByteSet{1} << count) - 1) << first;
    if ((span & bit(which)) != 0) run = span;
    return run == 0;
  });
  return run;
}

// Announces `mine`, then looks at `checks`; on a conflict or a failure nothing of `mine`
// is left. `taken` are bytes of `mine` already announced.
DosError announce_and_look(int fd, ByteSet mine, ByteSet checks, ByteSet taken) {
  if (!announce(fd, mine & ~taken)) {
    const int error_number = errno;
    withdraw(fd, mine);
    return error_number == EAGAIN || error_number == EACCES ? DosError::sharing_violation
                                                            : DosError::general_failure;
  }
  const int held = held_by_other(fd, checks);
  if (held != 0) {
    withdraw(fd, mine);
    return held < 0 ? DosError::general_failure : DosError::sharing_violation;
  }
  return DosError::ok;
}

}  // namespace

DosError acquire_share_locks(int fd, bool wants_read, bool wants_write, Share share) {
  const bool deny_read = share == Share::deny_read_write;
  const bool deny_write = share != Share::deny_none;

  ByteSet mine = 0;     // what this open announces
  ByteSet checks = 0;   // what I want must not be denied, what I deny must not be held
  if (wants_read) mine |= bit(has_read), checks |= bit(denies_read);
  if (wants_write) mine |= bit(has_write), checks |= bit(denies_write);
  if (deny_read) mine |= bit(denies_read), checks |= bit(has_read);
  if (deny_write) mine |= bit(denies_write), checks |= bit(has_write);

  if (!wants_write) {
    // A read-only open takes the gate as a shared lock, the same kind as its announcements,
    // so the gate and the announcements next to it ("denies write", the checker's scanned
    // files) are taken together in one call, the gate first of all. Refused, it is held
    // by a writer: then the open waits for it as below.
    const ByteSet first = run_holding(mine | bit(gate), gate);
    if (announce(fd, first)) {
      const DosError result = announce_and_look(fd, mine, checks, first & mine);
      withdraw(fd, bit(gate));
      return result;
    }
  }
  const bool gated = enter_gate(fd, wants_write);
  const DosError result = announce_and_look(fd, mine, checks, 0);
  if (gated) withdraw(fd, bit(gate));
  return result;
}

}  // namespace vx
