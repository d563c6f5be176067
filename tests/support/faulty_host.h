#pragma once
// Host doubles that make file calls fail as a sick machine would, for the tests that prove a
// file is never lost: the old one or the new one, whole, whatever fails.
//
// FaultyHost fails the Nth host call that reads, writes or changes a file (or every one from
// the Nth on, as when the machine stops), with the error the host would give: ENOSPC for a
// write, EIO for the rest. A close still closes its descriptor. Calls that only look (stat,
// lstat, locks) are not counted.
//
// FullDiskHost is a disk with no room left: every write of file bytes fails with ENOSPC,
// while opens, renames and deletes still work.
#include <sys/types.h>
#include <sys/uio.h>

#include <cerrno>

#include "platform/host_calls.h"

namespace vx::test {

enum class Fault { only_nth, nth_and_after };

class FaultyHost : public ForwardingHostCalls {
 public:
  FaultyHost(int n, Fault fault) : ForwardingHostCalls(posix_host()), n_(n), fault_(fault) {}
  // Whether any call failed: a run that reached its end before call N did not.
  bool hit() const { return hit_; }

  int open(const char* p, int f, mode_t m) override {
    return fails(EIO) ? -1 : inner().open(p, f, m);
  }
  int close(int fd) override {
    const int result = inner().close(fd);   // the descriptor goes whatever is reported
    return fails(EIO) ? -1 : result;
  }
  ssize_t read(int fd, void* b, size_t n) override { return fails(EIO) ? -1 : inner().read(fd, b, n); }
  ssize_t write(int fd, const void* b, size_t n) override {
    return fails(ENOSPC) ? -1 : inner().write(fd, b, n);
  }
  ssize_t pread(int fd, void* b, size_t n, off_t o) override {
    return fails(EIO) ? -1 : inner().pread(fd, b, n, o);
  }
  ssize_t pwrite(int fd, const void* b, size_t n, off_t o) override {
    return fails(ENOSPC) ? -1 : inner().pwrite(fd, b, n, o);
  }
  ssize_t pwritev(int fd, const struct iovec* v, int c, off_t o) override {
    return fails(ENOSPC) ? -1 : inner().pwritev(fd, v, c, o);
  }
  int fsync(int fd) override { return fails(EIO) ? -1 : inner().fsync(fd); }
  int ftruncate(int fd, off_t l) override { return fails(EIO) ? -1 : inner().ftruncate(fd, l); }
  int unlink(const char* p) override { return fails(EIO) ? -1 : inner().unlink(p); }
  int rename(const char* f, const char* t) override {
    return fails(EIO) ? -1 : inner().rename(f, t);
  }
  int link(const char* f, const char* t) override { return fails(EIO) ? -1 : inner().link(f, t); }

 private:
  bool fails(int error) {
    ++count_;
    const bool now = fault_ == Fault::only_nth ? count_ == n_ : count_ >= n_;
    if (now) {
      hit_ = true;
      errno = error;
    }
    return now;
  }
  int n_;
  Fault fault_;
  int count_ = 0;
  bool hit_ = false;
};

class FullDiskHost : public ForwardingHostCalls {
 public:
  FullDiskHost() : ForwardingHostCalls(posix_host()) {}
  ssize_t write(int, const void*, size_t) override { return full(); }
  ssize_t pwrite(int, const void*, size_t, off_t) override { return full(); }
  ssize_t pwritev(int, const struct iovec*, int, off_t) override { return full(); }

 private:
  static ssize_t full() {
    errno = ENOSPC;
    return -1;
  }
};

}  // namespace vx::test
