#include "platform/share_lock.h"

#include <cerrno>
#include <cstdint>

#include "platform/host_calls.h"

namespace vx {
namespace {

// Far above any file this system handles, and below the largest offset a lock can name.
constexpr off_t kLockBase = INT64_MAX - 64;

enum LockByte : off_t {
  has_read = 0,
  has_write = 1,
  denies_read = 2,
  denies_write = 3,
  gate = 4,   // held around announcing and looking
};

// How long an open waits for the gate before it goes on without it: far longer than any
// announce-and-look takes, short enough that a process stopped inside it costs little.
constexpr int kGateTries = 400;
constexpr long kGatePauseNs = 50000;

struct flock byte_lock(short type, LockByte which) {
  struct flock lock{};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = kLockBase + which;
  lock.l_len = 1;
  lock.l_pid = 0;   // required for open-file-description locks
  return lock;
}

bool announce(int fd, LockByte which) {
  struct flock lock = byte_lock(F_RDLCK, which);
  return host().fcntl_lock(fd, F_OFD_SETLK, &lock) == 0;
}

void withdraw(int fd, LockByte which) {
  struct flock lock = byte_lock(F_UNLCK, which);
  host().fcntl_lock(fd, F_OFD_SETLK, &lock);
}

// -1 on a host failure, 1 when another open holds the byte, 0 when none does.
int held_by_other(int fd, LockByte which) {
  // A write lock conflicts with every lock of another open description, so GETLK reports
  // any announcement but our own.
  struct flock lock = byte_lock(F_WRLCK, which);
  if (host().fcntl_lock(fd, F_OFD_GETLK, &lock) != 0) return -1;
  return lock.l_type == F_UNLCK ? 0 : 1;
}

// The gate serialises the opens that pass it, so of two opens that conflict exactly one
// succeeds. Announcing before looking is what keeps the scheme safe; the gate only keeps two
// racing opens from both failing. A writable descriptor takes it exclusively; a read-only
// one can take only a shared lock, which still excludes every writer.
bool enter_gate(int fd, bool writable) {
  struct flock lock = byte_lock(writable ? F_WRLCK : F_RDLCK, gate);
  for (int i = 0; i < kGateTries; ++i) {
    if (host().fcntl_lock(fd, F_OFD_SETLK, &lock) == 0) return true;
    if (errno != EAGAIN && errno != EACCES && errno != EINTR) return false;
    struct timespec pause = {0, kGatePauseNs};
    host().nanosleep(&pause, nullptr);
  }
  return false;
}

DosError announce_and_look(int fd, bool wants_read, bool wants_write, Share share);

}  // namespace

DosError acquire_share_locks(int fd, bool wants_read, bool wants_write, Share share) {
  bool gated = enter_gate(fd, wants_write);
  DosError result = announce_and_look(fd, wants_read, wants_write, share);
  if (gated) withdraw(fd, gate);
  return result;
}

namespace {

DosError announce_and_look(int fd, bool wants_read, bool wants_write, Share share) {
  bool deny_read = share == Share::deny_read_write;
  bool deny_write = share != Share::deny_none;

  LockByte mine[4];
  int count = 0;
  if (wants_read) mine[count++] = has_read;
  if (wants_write) mine[count++] = has_write;
  if (deny_read) mine[count++] = denies_read;
  if (deny_write) mine[count++] = denies_write;

  auto withdraw_all = [&](int taken) {
    for (int i = 0; i < taken; ++i) withdraw(fd, mine[i]);
  };
  for (int i = 0; i < count; ++i) {
    if (!announce(fd, mine[i])) {
      int error_number = errno;
      withdraw_all(i);
      return error_number == EAGAIN || error_number == EACCES ? DosError::sharing_violation
                                                              : DosError::general_failure;
    }
  }

  // What I want must not be denied by anyone, and what I deny must not be held by anyone.
  LockByte checks[4];
  int check_count = 0;
  if (wants_read) checks[check_count++] = denies_read;
  if (wants_write) checks[check_count++] = denies_write;
  if (deny_read) checks[check_count++] = has_read;
  if (deny_write) checks[check_count++] = has_write;
  for (int i = 0; i < check_count; ++i) {
    int held = held_by_other(fd, checks[i]);
    if (held != 0) {
      withdraw_all(count);
      return held < 0 ? DosError::general_failure : DosError::sharing_violation;
    }
  }
  return DosError::ok;
}

}  // namespace
}  // namespace vx
