#pragma once
// A host double that models the page cache of one directory, so that a test can cut the
// power and see what a disk may hold afterwards. The kernel keeps the writes of a killed
// process; a power cut keeps only what was synced, and any part of the rest.
//
// The model (what a disk may hold after a cut):
//  - Files: each file holds its content at its last fsync, plus any subset of the 4 KiB
//    pages written or cut since then (each page whole, old or new), and its length is either
//    the length at its last fsync or the current one. A page beyond the kept length is gone;
//    a page inside it that was not kept reads as it was at the fsync (zeros beyond the old
//    length). This is harsher than ext4's ordered mode, which never shows a longer file
//    without its data: a store that is sound here is sound there. A page never shows bytes
//    that no write put in this file (stale blocks of a file deleted or cut before): ordered
//    mode promises that much too.
//  - The directory: its names at its last fsync, plus a prefix, in order, of the creates,
//    renames, links and unlinks since. ext4 commits metadata through one journal in the order
//    the calls were made, so a later name change never reaches the disk without an earlier
//    one; a fsync of a file makes its bytes durable but not its name (only a fsync of the
//    directory does, as POSIX promises no more).
//  - Nothing is synced for real: fsync only moves the model's line (and does nothing outside
//    the directory), so the tests stay fast.
//
// Use: install it (HostCallsScope) in a forked child over a directory whose files count as
// on disk, arm it to cut before its Nth change; at that call the child's files are replaced
// by a state drawn from the model (seeded) and the child ends with kPowerCutStatus, as the
// crash tests end a stopped child. A change is a call that can alter the directory or its
// files: open with O_CREAT or O_TRUNC, write, pwrite, pwritev, ftruncate, fsync, rename,
// link, unlink. A cut before a read is the disk of a cut before the next change, so reads are
// not counted. Calls outside the directory pass through untouched (and are not counted).
// A call the model cannot follow (dup of a watched descriptor, a rename into or out of the
// directory, a directory made in it) is noted in unmodelled(), which a test asserts empty.
//
// The boot id (/proc/sys/kernel/random/boot_id) reads as the id given, so that a run in the
// child and the open after the "reboot" see different boots.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/host_calls.h"

namespace vx::test {

inline constexpr int kPowerCutStatus = 87;   // exit status of a child whose power was cut
inline constexpr std::size_t kPageBytes = 4096;

// How the cut picks among the states the model allows: the seed of a random pick, or one of
// the two ends (nothing unsynced survives; everything survives, as after a kill).
inline constexpr std::uint32_t kKeepNothing = 0;
inline constexpr std::uint32_t kKeepEverything = 1;

class PowerCutHost : public ForwardingHostCalls {
 public:
  // Watches `directory` (a host path); its regular files as they are now count as synced.
  PowerCutHost(HostCalls& inner, std::string directory, std::string boot_id);
  PowerCutHost(const PowerCutHost&) = delete;
  PowerCutHost& operator=(const PowerCutHost&) = delete;

  // Cuts the power before the `cut_at`th change (1 is the first; 0: never), picking with
  // `seed`.
  void arm(long cut_at, std::uint32_t seed) {
    cut_at_ = cut_at;
    seed_ = seed;
  }
  long changes() const { return changes_; }
  // The changes so far, in words ("fsync DUPE.IDX"): [n - 1] is change n.
  const std::vector<std::string>& log() const { return log_; }
  const std::vector<std::string>& unmodelled() const { return unmodelled_; }

  // A state the disk could hold if the power failed now: each name of the directory with the
  // bytes of its file. Pure: the same seed gives the same state.
  std::map<std::string, std::string> disk_after_cut(std::uint32_t seed) const;
  // The state in which everything since the last syncs reached the disk (every name change,
  // every file's current length, every page) but page `page` of the file named `name`, which
  // reads as at that file's last fsync: a write across a page boundary that reached the disk
  // in part. Pure.
  std::map<std::string, std::string> disk_losing_page(const std::string& name,
                                                      std::int64_t page) const;
  // Cuts the power now: replaces the directory's files by disk_after_cut(seed) (on the host
  // directly, not through host()) and ends the process with kPowerCutStatus.
  [[noreturn]] void cut_now(std::uint32_t seed) const;
  // The same with disk_losing_page(name, page).
  [[noreturn]] void cut_now_losing_page(const std::string& name, std::int64_t page) const;

  int open(const char* path, int flags, mode_t mode) override;
  int close(int fd) override;
  ssize_t write(int fd, const void* buffer, size_t n) override;
  ssize_t pwrite(int fd, const void* buffer, size_t n, off_t offset) override;
  ssize_t pwritev(int fd, const struct iovec* buffers, int count, off_t offset) override;
  int ftruncate(int fd, off_t length) override;
  int fsync(int fd) override;
  int rename(const char* from, const char* to) override;
  int link(const char* from, const char* to) override;
  int unlink(const char* path) override;
  int mkdir(const char* path, mode_t mode) override;
  int dup(int fd) override;
  int dup2(int fd, int target) override;

 private:
  struct Inode {
    std::string durable;            // the bytes at the last fsync
    std::string current;            // the bytes now, as the page cache holds them
    std::set<std::int64_t> dirty;   // pages written or cut since the last fsync
  };
  struct DirOp {
    enum Kind { create, rename, link, unlink } kind;
    std::string from, to;   // unlink and create: `to` only
    int inode = -1;
  };
  // How a cut picks among the states the model allows, asked in this order: how many of the
  // name changes since the directory's sync reach the disk (of `ops`); then per file, in name
  // order, whether its current length does, and for each of its pages written since its sync,
  // in order, whether that page does.
  struct Pick {
    std::function<std::size_t(std::size_t ops)> prefix;
    std::function<bool(int inode)> keep_length;
    std::function<bool(int inode, std::int64_t page)> keep_page;
  };

  // The name inside the watched directory that a host path gives, or "" when it lies
  // elsewhere. `is_directory` is set for the directory itself.
  std::string watched_name(const char* path, bool* is_directory = nullptr) const;
  // Counts a change; cuts the power when it is the armed one.
  void change(std::string what);
  std::string name_of(int fd) const;
  void apply_write(int inode, std::int64_t offset, const void* bytes, std::size_t n);
  void apply_truncate(int inode, std::int64_t length);
  int inode_of(int fd) const;
  void note(const std::string& what) { unmodelled_.push_back(what); }
  std::map<std::string, std::string> disk_with(const Pick& pick) const;
  [[noreturn]] void cut_to(const std::map<std::string, std::string>& disk) const;

  std::string directory_;
  std::string boot_id_;
  std::vector<Inode> inodes_;
  std::map<std::string, int> names_;           // now
  std::map<std::string, int> durable_names_;   // at the directory's last fsync
  std::vector<DirOp> ops_;                     // since then, in order
  std::map<int, int> fds_;                     // descriptor -> inode
  std::set<int> directory_fds_;
  long cut_at_ = 0;
  std::uint32_t seed_ = 0;
  long changes_ = 0;
  std::vector<std::string> unmodelled_;
  std::vector<std::string> log_;
};

}  // namespace vx::test
