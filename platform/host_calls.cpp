/*
 * Hands the operations of the HostCalls table to the system, mostly through the function of the
 * same name, and keeps the pointer that decides which table host() answers with. The "::" before
 * each system call is needed: inside a member, the bare name would find the member itself. Results
 * and errno pass through untouched, so short transfers and EINTR are the caller's to handle. While
 * a HostCallsScope lives, host() gives its table; otherwise it gives the shared real one. Scopes
 * must end in the reverse order of their start.
 */
#include "platform/host_calls.h"

#include <stdio.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace vx {

// O_CLOEXEC is set in the same call that makes the descriptor, so a fork and exec in another
// thread finds no moment in between to inherit it. `mode` matters when the flags can create a
// file.
int PosixHostCalls::open(const char* path, int flags, mode_t mode) {
  return ::open(path, flags | O_CLOEXEC, mode);
}
int PosixHostCalls::close(int fd) { return ::close(fd); }
ssize_t PosixHostCalls::read(int fd, void* buffer, size_t n) { return ::read(fd, buffer, n); }
// May write fewer than `n` bytes; nothing here loops for the rest.
ssize_t PosixHostCalls::write(int fd, const void* buffer, size_t n) {
  return ::write(fd, buffer, n);
}
ssize_t PosixHostCalls::pread(int fd, void* buffer, size_t n, off_t offset) {
  return ::pread(fd, buffer, n, offset);
}
ssize_t PosixHostCalls::pwrite(int fd, const void* buffer, size_t n, off_t offset) {
  return ::pwrite(fd, buffer, n, offset);
}
ssize_t PosixHostCalls::preadv(int fd, const struct iovec* buffers, int count, off_t offset) {
  return ::preadv(fd, buffers, count, offset);
}
ssize_t PosixHostCalls::pwritev(int fd, const struct iovec* buffers, int count, off_t offset) {
  return ::pwritev(fd, buffers, count, offset);
}
off_t PosixHostCalls::lseek(int fd, off_t offset, int whence) {
  return ::lseek(fd, offset, whence);
}
int PosixHostCalls::fstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int PosixHostCalls::fsync(int fd) { return ::fsync(fd); }
int PosixHostCalls::ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
// With F_GETLK the system writes its answer into `lock`. Record locks belong to the process and
// file, so closing another descriptor of the same file drops them too.
int PosixHostCalls::fcntl_lock(int fd, int command, struct flock* lock) {
  return ::fcntl(fd, command, lock);
}
int PosixHostCalls::stat(const char* path, struct stat* st) { return ::stat(path, st); }
int PosixHostCalls::lstat(const char* path, struct stat* st) { return ::lstat(path, st); }
int PosixHostCalls::chmod(const char* path, mode_t mode) { return ::chmod(path, mode); }
int PosixHostCalls::unlink(const char* path) { return ::unlink(path); }
int PosixHostCalls::rename(const char* from, const char* to) { return ::rename(from, to); }
int PosixHostCalls::link(const char* from, const char* to) { return ::link(from, to); }
int PosixHostCalls::mkdir(const char* path, mode_t mode) { return ::mkdir(path, mode); }
int PosixHostCalls::rmdir(const char* path) { return ::rmdir(path); }
// The text gets no ending null, so use the returned length; a result equal to `size` may be a
// cut-off target.
ssize_t PosixHostCalls::readlink(const char* path, char* buffer, size_t size) {
  return ::readlink(path, buffer, size);
}
DIR* PosixHostCalls::opendir(const char* path) { return ::opendir(path); }
// Null means both the end and an error; set errno to 0 before the call to tell them apart.
struct dirent* PosixHostCalls::readdir(DIR* directory) { return ::readdir(directory); }
int PosixHostCalls::closedir(DIR* directory) { return ::closedir(directory); }
char* PosixHostCalls::getcwd(char* buffer, size_t size) { return ::getcwd(buffer, size); }
int PosixHostCalls::chdir(const char* path) { return ::chdir(path); }
time_t PosixHostCalls::time() { return ::time(nullptr); }
struct tm* PosixHostCalls::localtime_r(const time_t* t, struct tm* result) {
  return ::localtime_r(t, result);
}
int PosixHostCalls::nanosleep(const struct timespec* request, struct timespec* remain) {
  return ::nanosleep(request, remain);
}
const char* PosixHostCalls::getenv(const char* name) { return ::getenv(name); }
// The live array, not a copy: a later setenv or putenv may change or move it.
char** PosixHostCalls::environment() { return environ; }
int PosixHostCalls::isatty(int fd) { return ::isatty(fd); }
int PosixHostCalls::poll(struct pollfd* fds, nfds_t n, int timeout_ms) {
  return ::poll(fds, n, timeout_ms);
}
int PosixHostCalls::clock_gettime(clockid_t clock, struct timespec* t) {
  return ::clock_gettime(clock, t);
}
int PosixHostCalls::tcgetattr(int fd, struct termios* modes) { return ::tcgetattr(fd, modes); }
int PosixHostCalls::tcsetattr(int fd, int when, const struct termios* modes) {
  return ::tcsetattr(fd, when, modes);
}
int PosixHostCalls::tcgetwinsize(int fd, struct winsize* size) {
  return ::ioctl(fd, TIOCGWINSZ, size);
}
// The 0 is the lowest number allowed: with 0, 1, 2 and 4 open the result is 3. Plain dup would
// give a copy without close-on-exec.
int PosixHostCalls::dup(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }
// The new descriptor has close-on-exec off, which lets a child program inherit it. When `fd`
// equals `target` nothing changes, and a flag already set stays set.
int PosixHostCalls::dup2(int fd, int target) { return ::dup2(fd, target); }
// Unlike open, adds no flag of its own: a caller that wants close-on-exec ends passes O_CLOEXEC.
int PosixHostCalls::pipe2(int fds[2], int flags) { return ::pipe2(fds, flags); }
int PosixHostCalls::fstatfs(int fd, struct statfs* st) { return ::fstatfs(fd, st); }
// The child gets a copy of g_current too, so a table installed before the fork is also in force
// there.
pid_t PosixHostCalls::fork() { return ::fork(); }
// Comes back only on failure, with -1.
int PosixHostCalls::execve(const char* path, char* const argv[], char* const envp[]) {
  return ::execve(path, argv, envp);
}
pid_t PosixHostCalls::waitpid(pid_t pid, int* status, int options) {
  return ::waitpid(pid, status, options);
}
int PosixHostCalls::kill(pid_t pid, int signal) { return ::kill(pid, signal); }
int PosixHostCalls::setpgid(pid_t pid, pid_t group) { return ::setpgid(pid, group); }
int PosixHostCalls::setsid() { return ::setsid(); }
pid_t PosixHostCalls::getpid() { return ::getpid(); }
pid_t PosixHostCalls::getppid() { return ::getppid(); }
// Some options fail with EINVAL unless the unused arguments are zero. They are written as 0UL
// because prctl is variadic and an int 0 would have the wrong width.
int PosixHostCalls::prctl(int option, unsigned long argument) {
  return ::prctl(option, argument, 0UL, 0UL, 0UL);
}
// Both ends are included: 3 and 5 cover 3, 4 and 5.
int PosixHostCalls::close_range(unsigned first, unsigned last, int flags) {
  return ::close_range(first, last, flags);
}
int PosixHostCalls::sigaction(int signal, const struct sigaction* action,
                              struct sigaction* old) {
  return ::sigaction(signal, action, old);
}
int PosixHostCalls::raise(int signal) { return ::raise(signal); }
// Failure is MAP_FAILED, not null, so a null test misses it.
void* PosixHostCalls::mmap(void* address, size_t length, int protection, int flags, int fd,
                           off_t offset) {
  return ::mmap(address, length, protection, flags, fd, offset);
}
int PosixHostCalls::munmap(void* address, size_t length) { return ::munmap(address, length); }
int PosixHostCalls::madvise(void* address, size_t length, int advice) {
  return ::madvise(address, length, advice);
}
// The mapping can move when `flags` has MREMAP_MAYMOVE; pointers into the old range are then
// invalid. Failure is MAP_FAILED and leaves the old mapping in place.
void* PosixHostCalls::mremap(void* address, size_t old_length, size_t new_length, int flags) {
  return ::mremap(address, old_length, new_length, flags);
}
ssize_t PosixHostCalls::lgetxattr(const char* path, const char* name, void* value, size_t size) {
  return ::lgetxattr(path, name, value, size);
}
int PosixHostCalls::lsetxattr(const char* path, const char* name, const void* value, size_t size,
                              int flags) {
  return ::lsetxattr(path, name, value, size, flags);
}
char* PosixHostCalls::realpath(const char* path, char* resolved) {
  return ::realpath(path, resolved);
}
// Skips atexit handlers and stdio flushing, so a forked child does not write out buffers copied
// from its parent.
void PosixHostCalls::_exit(int status) { ::_exit(status); }

namespace {
// Null stands for the real table. Not owned: the installed table must outlive its scope.
HostCalls* g_current = nullptr;
}

// Built on first use, so it is ready even when another file's static initialiser calls host().
PosixHostCalls& posix_host() {
  static PosixHostCalls calls;
  return calls;
}

// Looks at g_current on each call; a reference kept from earlier still names the old table after a
// scope begins or ends.
HostCalls& host() { return g_current ? *g_current : posix_host(); }

// The old pointer is saved before the body overwrites it. With A installed and then B, B's end
// puts A back and A's end restores null.
HostCallsScope::HostCallsScope(HostCalls& calls) : previous_(g_current) { g_current = &calls; }
HostCallsScope::~HostCallsScope() { g_current = previous_; }

}  // namespace vx
