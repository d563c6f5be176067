#pragma once
// The one seam between the host layer and POSIX. Every system call of platform/ goes through
// host(), so a test can put a double in its place: "fail the third write with ENOSPC",
// "stop the process after the second rename". Doubles are built by wrapping: derive from
// ForwardingHostCalls and override the one operation whose behaviour changes.
//
// Each operation has the meaning, arguments and results (including errno) of the POSIX call
// of the same name. The real table's open and dup set close-on-exec, so that no descriptor
// reaches a child program unless dup2 puts it there on purpose.

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <termios.h>
#include <time.h>

#include <cstddef>
#include <cstdlib>

namespace vx {

class HostCalls {
 public:
  virtual ~HostCalls() = default;

  virtual int open(const char* path, int flags, mode_t mode) = 0;
  virtual int close(int fd) = 0;
  virtual ssize_t read(int fd, void* buffer, size_t n) = 0;
  virtual ssize_t write(int fd, const void* buffer, size_t n) = 0;
  virtual ssize_t pread(int fd, void* buffer, size_t n, off_t offset) = 0;
  virtual ssize_t pwrite(int fd, const void* buffer, size_t n, off_t offset) = 0;
  // Scatter and gather forms of pread and pwrite: `count` buffers (at most IOV_MAX) filled or
  // written in order from `offset`, in one call that may transfer less than their sum.
  virtual ssize_t preadv(int fd, const struct iovec* buffers, int count, off_t offset) = 0;
  virtual ssize_t pwritev(int fd, const struct iovec* buffers, int count, off_t offset) = 0;
  virtual off_t lseek(int fd, off_t offset, int whence) = 0;
  virtual int fstat(int fd, struct stat* st) = 0;
  virtual int fsync(int fd) = 0;
  virtual int ftruncate(int fd, off_t length) = 0;
  virtual int fcntl_lock(int fd, int command, struct flock* lock) = 0;   // fcntl(fd, cmd, lock)

  virtual int stat(const char* path, struct stat* st) = 0;
  virtual int lstat(const char* path, struct stat* st) = 0;
  virtual int chmod(const char* path, mode_t mode) = 0;
  virtual int unlink(const char* path) = 0;
  virtual int rename(const char* from, const char* to) = 0;
  virtual int link(const char* from, const char* to) = 0;
  virtual int mkdir(const char* path, mode_t mode) = 0;
  virtual int rmdir(const char* path) = 0;
  virtual ssize_t readlink(const char* path, char* buffer, size_t size) = 0;

  virtual DIR* opendir(const char* path) = 0;
  virtual struct dirent* readdir(DIR* directory) = 0;
  virtual int closedir(DIR* directory) = 0;

  virtual char* getcwd(char* buffer, size_t size) = 0;
  virtual int chdir(const char* path) = 0;

  virtual time_t time() = 0;
  virtual struct tm* localtime_r(const time_t* t, struct tm* result) = 0;
  virtual int nanosleep(const struct timespec* request, struct timespec* remain) = 0;
  virtual const char* getenv(const char* name) = 0;
  // The process environment as "NAME=value" strings, ended by a null pointer (environ).
  virtual char** environment() = 0;

  // The console's calls: is a descriptor a terminal, wait for input, a monotonic clock.
  virtual int isatty(int fd) = 0;
  virtual int poll(struct pollfd* fds, nfds_t n, int timeout_ms) = 0;
  virtual int clock_gettime(clockid_t clock, struct timespec* t) = 0;
  // A terminal's modes, and its size in rows and columns (tcgetwinsize is the ioctl
  // TIOCGWINSZ: -1 with ENOTTY when the descriptor is no terminal).
  virtual int tcgetattr(int fd, struct termios* modes) = 0;
  virtual int tcsetattr(int fd, int when, const struct termios* modes) = 0;
  virtual int tcgetwinsize(int fd, struct winsize* size) = 0;
  // Processes and descriptors, for running a child program.
  virtual int dup(int fd) = 0;
  virtual int dup2(int fd, int target) = 0;
  virtual int pipe2(int fds[2], int flags) = 0;
  virtual int fstatfs(int fd, struct statfs* st) = 0;
  virtual pid_t fork() = 0;
  virtual int execve(const char* path, char* const argv[], char* const envp[]) = 0;
  virtual pid_t waitpid(pid_t pid, int* status, int options) = 0;
  virtual int kill(pid_t pid, int signal) = 0;
  virtual int setpgid(pid_t pid, pid_t group) = 0;
  virtual int setsid() = 0;
  virtual pid_t getpid() = 0;
  virtual pid_t getppid() = 0;
  // prctl(option, argument) for the options that take one number (Linux): the child
  // subreaper flag that keeps every descendant of a child program within reach.
  virtual int prctl(int option, unsigned long argument) = 0;
  virtual int close_range(unsigned first, unsigned last, int flags) = 0;
  virtual int sigaction(int signal, const struct sigaction* action, struct sigaction* old) = 0;
  virtual int raise(int signal) = 0;
  // Memory mappings, for the slabs that hold a held stream's blocks.
  virtual void* mmap(void* address, size_t length, int protection, int flags, int fd,
                     off_t offset) = 0;
  virtual int munmap(void* address, size_t length) = 0;
  virtual int madvise(void* address, size_t length, int advice) = 0;
  // Grows or moves an anonymous mapping (Linux): the growing buffers' way to get longer
  // without copying their bytes.
  virtual void* mremap(void* address, size_t old_length, size_t new_length, int flags) = 0;
  // The work directory's mark and the places it must never hold: extended attributes of an
  // entry itself (a link is never followed), and the canonical form of a path (malloc'd
  // when `resolved` is null).
  virtual ssize_t lgetxattr(const char* path, const char* name, void* value, size_t size) = 0;
  virtual int lsetxattr(const char* path, const char* name, const void* value, size_t size,
                        int flags) = 0;
  virtual char* realpath(const char* path, char* resolved) = 0;
  [[noreturn]] virtual void _exit(int status) = 0;
};

// Calls straight through to POSIX.
class PosixHostCalls : public HostCalls {
 public:
  int open(const char* path, int flags, mode_t mode) override;
  int close(int fd) override;
  ssize_t read(int fd, void* buffer, size_t n) override;
  ssize_t write(int fd, const void* buffer, size_t n) override;
  ssize_t pread(int fd, void* buffer, size_t n, off_t offset) override;
  ssize_t pwrite(int fd, const void* buffer, size_t n, off_t offset) override;
  ssize_t preadv(int fd, const struct iovec* buffers, int count, off_t offset) override;
  ssize_t pwritev(int fd, const struct iovec* buffers, int count, off_t offset) override;
  off_t lseek(int fd, off_t offset, int whence) override;
  int fstat(int fd, struct stat* st) override;
  int fsync(int fd) override;
  int ftruncate(int fd, off_t length) override;
  int fcntl_lock(int fd, int command, struct flock* lock) override;
  int stat(const char* path, struct stat* st) override;
  int lstat(const char* path, struct stat* st) override;
  int chmod(const char* path, mode_t mode) override;
  int unlink(const char* path) override;
  int rename(const char* from, const char* to) override;
  int link(const char* from, const char* to) override;
  int mkdir(const char* path, mode_t mode) override;
  int rmdir(const char* path) override;
  ssize_t readlink(const char* path, char* buffer, size_t size) override;
  DIR* opendir(const char* path) override;
  struct dirent* readdir(DIR* directory) override;
  int closedir(DIR* directory) override;
  char* getcwd(char* buffer, size_t size) override;
  int chdir(const char* path) override;
  time_t time() override;
  struct tm* localtime_r(const time_t* t, struct tm* result) override;
  int nanosleep(const struct timespec* request, struct timespec* remain) override;
  const char* getenv(const char* name) override;
  char** environment() override;
  int isatty(int fd) override;
  int poll(struct pollfd* fds, nfds_t n, int timeout_ms) override;
  int clock_gettime(clockid_t clock, struct timespec* t) override;
  int tcgetattr(int fd, struct termios* modes) override;
  int tcsetattr(int fd, int when, const struct termios* modes) override;
  int tcgetwinsize(int fd, struct winsize* size) override;
  int dup(int fd) override;
  int dup2(int fd, int target) override;
  int pipe2(int fds[2], int flags) override;
  int fstatfs(int fd, struct statfs* st) override;
  pid_t fork() override;
  int execve(const char* path, char* const argv[], char* const envp[]) override;
  pid_t waitpid(pid_t pid, int* status, int options) override;
  int kill(pid_t pid, int signal) override;
  int setpgid(pid_t pid, pid_t group) override;
  int setsid() override;
  pid_t getpid() override;
  pid_t getppid() override;
  int prctl(int option, unsigned long argument) override;
  int close_range(unsigned first, unsigned last, int flags) override;
  int sigaction(int signal, const struct sigaction* action, struct sigaction* old) override;
  int raise(int signal) override;
  void* mmap(void* address, size_t length, int protection, int flags, int fd,
             off_t offset) override;
  int munmap(void* address, size_t length) override;
  int madvise(void* address, size_t length, int advice) override;
  void* mremap(void* address, size_t old_length, size_t new_length, int flags) override;
  ssize_t lgetxattr(const char* path, const char* name, void* value, size_t size) override;
  int lsetxattr(const char* path, const char* name, const void* value, size_t size,
                int flags) override;
  char* realpath(const char* path, char* resolved) override;
  [[noreturn]] void _exit(int status) override;
};

// Forwards every call to another table; the base of every test double.
class ForwardingHostCalls : public HostCalls {
 public:
  explicit ForwardingHostCalls(HostCalls& inner) : inner_(inner) {}
  int open(const char* p, int f, mode_t m) override { return inner_.open(p, f, m); }
  int close(int fd) override { return inner_.close(fd); }
  ssize_t read(int fd, void* b, size_t n) override { return inner_.read(fd, b, n); }
  ssize_t write(int fd, const void* b, size_t n) override { return inner_.write(fd, b, n); }
  ssize_t pread(int fd, void* b, size_t n, off_t o) override { return inner_.pread(fd, b, n, o); }
  ssize_t pwrite(int fd, const void* b, size_t n, off_t o) override {
    return inner_.pwrite(fd, b, n, o);
  }
  ssize_t preadv(int fd, const struct iovec* v, int c, off_t o) override {
    return inner_.preadv(fd, v, c, o);
  }
  ssize_t pwritev(int fd, const struct iovec* v, int c, off_t o) override {
    return inner_.pwritev(fd, v, c, o);
  }
  off_t lseek(int fd, off_t o, int w) override { return inner_.lseek(fd, o, w); }
  int fstat(int fd, struct stat* st) override { return inner_.fstat(fd, st); }
  int fsync(int fd) override { return inner_.fsync(fd); }
  int ftruncate(int fd, off_t l) override { return inner_.ftruncate(fd, l); }
  int fcntl_lock(int fd, int c, struct flock* l) override { return inner_.fcntl_lock(fd, c, l); }
  int stat(const char* p, struct stat* st) override { return inner_.stat(p, st); }
  int lstat(const char* p, struct stat* st) override { return inner_.lstat(p, st); }
  int chmod(const char* p, mode_t m) override { return inner_.chmod(p, m); }
  int unlink(const char* p) override { return inner_.unlink(p); }
  int rename(const char* f, const char* t) override { return inner_.rename(f, t); }
  int link(const char* f, const char* t) override { return inner_.link(f, t); }
  int mkdir(const char* p, mode_t m) override { return inner_.mkdir(p, m); }
  int rmdir(const char* p) override { return inner_.rmdir(p); }
  ssize_t readlink(const char* p, char* b, size_t s) override { return inner_.readlink(p, b, s); }
  DIR* opendir(const char* p) override { return inner_.opendir(p); }
  struct dirent* readdir(DIR* d) override { return inner_.readdir(d); }
  int closedir(DIR* d) override { return inner_.closedir(d); }
  char* getcwd(char* b, size_t s) override { return inner_.getcwd(b, s); }
  int chdir(const char* p) override { return inner_.chdir(p); }
  time_t time() override { return inner_.time(); }
  struct tm* localtime_r(const time_t* t, struct tm* r) override {
    return inner_.localtime_r(t, r);
  }
  int nanosleep(const struct timespec* q, struct timespec* r) override {
    return inner_.nanosleep(q, r);
  }
  const char* getenv(const char* n) override { return inner_.getenv(n); }
  char** environment() override { return inner_.environment(); }
  int isatty(int fd) override { return inner_.isatty(fd); }
  int poll(struct pollfd* f, nfds_t n, int t) override { return inner_.poll(f, n, t); }
  int clock_gettime(clockid_t c, struct timespec* t) override {
    return inner_.clock_gettime(c, t);
  }
  int tcgetattr(int fd, struct termios* m) override { return inner_.tcgetattr(fd, m); }
  int tcsetattr(int fd, int w, const struct termios* m) override {
    return inner_.tcsetattr(fd, w, m);
  }
  int tcgetwinsize(int fd, struct winsize* s) override { return inner_.tcgetwinsize(fd, s); }
  int dup(int fd) override { return inner_.dup(fd); }
  int dup2(int fd, int t) override { return inner_.dup2(fd, t); }
  int pipe2(int fds[2], int f) override { return inner_.pipe2(fds, f); }
  int fstatfs(int fd, struct statfs* st) override { return inner_.fstatfs(fd, st); }
  pid_t fork() override { return inner_.fork(); }
  int execve(const char* p, char* const a[], char* const e[]) override {
    return inner_.execve(p, a, e);
  }
  pid_t waitpid(pid_t p, int* s, int o) override { return inner_.waitpid(p, s, o); }
  int kill(pid_t p, int s) override { return inner_.kill(p, s); }
  int setpgid(pid_t p, pid_t g) override { return inner_.setpgid(p, g); }
  int setsid() override { return inner_.setsid(); }
  pid_t getpid() override { return inner_.getpid(); }
  pid_t getppid() override { return inner_.getppid(); }
  int prctl(int o, unsigned long a) override { return inner_.prctl(o, a); }
  int close_range(unsigned f, unsigned l, int fl) override { return inner_.close_range(f, l, fl); }
  int sigaction(int s, const struct sigaction* a, struct sigaction* o) override {
    return inner_.sigaction(s, a, o);
  }
  int raise(int s) override { return inner_.raise(s); }
  void* mmap(void* a, size_t l, int p, int f, int fd, off_t o) override {
    return inner_.mmap(a, l, p, f, fd, o);
  }
  int munmap(void* a, size_t l) override { return inner_.munmap(a, l); }
  int madvise(void* a, size_t l, int advice) override { return inner_.madvise(a, l, advice); }
  void* mremap(void* a, size_t o, size_t n, int f) override { return inner_.mremap(a, o, n, f); }
  ssize_t lgetxattr(const char* p, const char* n, void* v, size_t s) override {
    return inner_.lgetxattr(p, n, v, s);
  }
  int lsetxattr(const char* p, const char* n, const void* v, size_t s, int f) override {
    return inner_.lsetxattr(p, n, v, s, f);
  }
  char* realpath(const char* p, char* r) override { return inner_.realpath(p, r); }
  [[noreturn]] void _exit(int s) override {
    inner_._exit(s);
    std::abort();   // a table whose _exit returned is broken
  }

 protected:
  HostCalls& inner() { return inner_; }

 private:
  HostCalls& inner_;
};

// The table in force (a PosixHostCalls unless a test installed another).
HostCalls& host();
// The real table, for doubles to wrap.
PosixHostCalls& posix_host();

// Installs a table for its own lifetime and puts the previous one back afterwards.
class HostCallsScope {
 public:
  explicit HostCallsScope(HostCalls& calls);
  ~HostCallsScope();
  HostCallsScope(const HostCallsScope&) = delete;
  HostCallsScope& operator=(const HostCallsScope&) = delete;

 private:
  HostCalls* previous_;
};

}  // namespace vx
