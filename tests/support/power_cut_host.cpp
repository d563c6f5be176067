/*
 * Models what a power cut could leave of one directory. Each watched file is an inode with its
 * current bytes, its durable bytes and the pages changed since its last fsync; the names are kept
 * in the same two forms, with a list of the changes between them. A call that changes a watched
 * file first passes change(), which may make the cut, then goes to the inner host, and then
 * updates the model by what the host reported. A cut picks which unsynced parts survived, rewrites
 * the directory's files to match and ends the process.
 */
#include "tests/support/power_cut_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

#include "platform/boot_id.h"

namespace vx::test {
namespace fs = std::filesystem;

namespace {

std::string read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// Regular files already in the directory count as fully synced: their current and durable bytes
// are equal, and both name tables start the same. An inode's id is its index in inodes_, from
// which nothing is removed, so ids in the tables and in ops_ stay valid.
PowerCutHost::PowerCutHost(HostCalls& inner, std::string directory, std::string boot_id)
    : ForwardingHostCalls(inner),
      directory_(fs::path(directory).lexically_normal().string()),
      boot_id_(std::move(boot_id)) {
  while (directory_.size() > 1 && directory_.back() == '/') directory_.pop_back();
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory_, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    Inode inode;
    inode.durable = inode.current = read_whole(entry.path());
    const std::string name = entry.path().filename().string();
    names_[name] = static_cast<int>(inodes_.size());
    inodes_.push_back(std::move(inode));
  }
  durable_names_ = names_;
}

// Gives the bare file name for a path directly in the watched directory and an empty string for
// all others. With /t/d watched, /t/d/x/../a gives "a", while /t/d/x/a gives nothing. The
// directory itself also gives an empty string, and is told apart by is_directory.
std::string PowerCutHost::watched_name(const char* path, bool* is_directory) const {
  if (is_directory) *is_directory = false;
  fs::path p(path);
  if (p.is_relative()) {
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return {};
    p = fs::path(cwd) / p;
  }
  p = p.lexically_normal();
  std::string whole = p.string();
  while (whole.size() > 1 && whole.back() == '/') whole.pop_back();
  if (whole == directory_) {
    if (is_directory) *is_directory = true;
    return {};
  }
  if (fs::path(whole).parent_path().string() != directory_) return {};
  return fs::path(whole).filename().string();
}

// Has to be called before the host does the work, so that the cut falls just ahead of it: with
// cut_at_ at 3, the change that brings the count to 3 is logged but never made.
void PowerCutHost::change(std::string what) {
  log_.push_back(std::move(what));
  if (++changes_ == cut_at_) cut_now(seed_);
}

// Finds a name for the log by searching the current names. A file with several links gets the
// first in map order, and one unlinked while open has none.
std::string PowerCutHost::name_of(int fd) const {
  const int id = inode_of(fd);
  if (directory_fds_.count(fd)) return "the directory";
  for (const auto& [name, inode] : names_)
    if (inode == id) return name;
  return "a file without a name";
}

int PowerCutHost::inode_of(int fd) const {
  const auto it = fds_.find(fd);
  return it == fds_.end() ? -1 : it->second;
}

// Brings the model up to date after the host has written n bytes. With pages of 4096 bytes, 10
// bytes at offset 4090 end at 4100 and mark pages 0 and 1; using end - 1 keeps a write that stops
// exactly on a page boundary from marking the next page.
void PowerCutHost::apply_write(int id, std::int64_t offset, const void* bytes, std::size_t n) {
  if (n == 0) return;
  Inode& inode = inodes_[static_cast<std::size_t>(id)];
  const auto end = static_cast<std::size_t>(offset) + n;
  // A write past the end leaves a hole: its pages read as zeros before and after a cut.
  if (inode.current.size() < end) inode.current.resize(end, '\0');
  std::memcpy(inode.current.data() + offset, bytes, n);
  for (std::int64_t page = offset / static_cast<std::int64_t>(kPageBytes);
       page <= static_cast<std::int64_t>((end - 1) / kPageBytes); ++page)
    inode.dirty.insert(page);
}

void PowerCutHost::apply_truncate(int id, std::int64_t length) {
  Inode& inode = inodes_[static_cast<std::size_t>(id)];
  const auto old_length = static_cast<std::int64_t>(inode.current.size());
  if (old_length == length) return;
  // The pages between the two lengths change: cut off, or grown as zeros.
  const std::int64_t low = std::min(old_length, length);
  // The lengths differ here, so high is at least 1 and high - 1 cannot go below zero. With pages
  // of 4096 bytes, cutting 10000 bytes to 5000 marks pages 1 and 2.
  const std::int64_t high = std::max(old_length, length);
  for (std::int64_t page = low / static_cast<std::int64_t>(kPageBytes);
       page <= (high - 1) / static_cast<std::int64_t>(kPageBytes); ++page)
    inode.dirty.insert(page);
  inode.current.resize(static_cast<std::size_t>(length), '\0');
}

int PowerCutHost::open(const char* path, int flags, mode_t mode) {
  if (std::strcmp(path, BOOT_ID_PATH) == 0) {
    // The id comes out of a pipe that holds it and its line end, then ends: no file is made
    // for it, so none is left behind by a child that ends at a cut.
    int ends[2];
    if (::pipe(ends) != 0) return -1;
    const std::string line = boot_id_ + "\n";
    const bool written = ::write(ends[1], line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(ends[1]);
    if (!written) {
      ::close(ends[0]);
      // A short write sets no errno, so the caller is given one.
      errno = EIO;
      return -1;
    }
    // This descriptor is not entered in fds_, so later calls on it go straight to the inner host.
    return ends[0];
  }
  bool is_directory = false;
  const std::string name = watched_name(path, &is_directory);
  if (is_directory) {
    const int fd = inner().open(path, flags, mode);
    if (fd >= 0) directory_fds_.insert(fd);
    return fd;
  }
  if (name.empty()) return inner().open(path, flags, mode);
  // O_CREAT counts as a change even when the file is already there.
  if (flags & (O_CREAT | O_TRUNC))
    change("open " + name + ((flags & O_TRUNC) ? " (truncating)" : " (creating)"));
  const bool existed = names_.count(name) != 0;
  const int fd = inner().open(path, flags, mode);
  if (fd < 0) return fd;
  int id;
  if (existed) {
    id = names_[name];
    // The inode stays and only its current bytes go, so until the next fsync a cut can still bring
    // the old content back.
    if ((flags & O_TRUNC) && (flags & O_ACCMODE) != O_RDONLY) apply_truncate(id, 0);
  } else {
    struct stat st;
    if (!(flags & O_CREAT) || inner().fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
      note("open of an entry the model does not know: " + name);
    id = static_cast<int>(inodes_.size());
    // The new inode has no durable bytes and its name exists only in ops_. Until the directory is
    // synced, a cut can lose the file even if its bytes were synced.
    inodes_.emplace_back();
    names_[name] = id;
    ops_.push_back({DirOp::create, {}, name, id});
  }
  fds_[fd] = id;
  return fd;
}

int PowerCutHost::close(int fd) {
  // The host may give the same number to the next file opened, so the entry must go. Closing syncs
  // nothing: the inode keeps its dirty pages.
  fds_.erase(fd);
  directory_fds_.erase(fd);
  return inner().close(fd);
}

ssize_t PowerCutHost::write(int fd, const void* buffer, size_t n) {
  const int id = inode_of(fd);
  if (id < 0) return inner().write(fd, buffer, n);
  change("write " + name_of(fd) + " " + std::to_string(n));
  const ssize_t done = inner().write(fd, buffer, n);
  if (done > 0) {
    // The start is worked out backwards from the position after the write, which also holds for
    // O_APPEND, where the host picks the place: position 120 after 20 bytes means they began at
    // 100.
    const off_t end = inner().lseek(fd, 0, SEEK_CUR);
    if (end < 0) note("write at an unknown position");
    else apply_write(id, end - done, buffer, static_cast<std::size_t>(done));
  }
  return done;
}

ssize_t PowerCutHost::pwrite(int fd, const void* buffer, size_t n, off_t offset) {
  const int id = inode_of(fd);
  if (id < 0) return inner().pwrite(fd, buffer, n, offset);
  change("pwrite " + name_of(fd) + " " + std::to_string(n) + " at " + std::to_string(offset));
  const ssize_t done = inner().pwrite(fd, buffer, n, offset);
  if (done > 0) apply_write(id, offset, buffer, static_cast<std::size_t>(done));
  return done;
}

ssize_t PowerCutHost::pwritev(int fd, const struct iovec* buffers, int count, off_t offset) {
  const int id = inode_of(fd);
  if (id < 0) return inner().pwritev(fd, buffers, count, offset);
  change("pwritev " + name_of(fd) + " at " + std::to_string(offset));
  const ssize_t done = inner().pwritev(fd, buffers, count, offset);
  // A short transfer covers only the first buffers: with buffers of 100 and 50 bytes and 120 done,
  // the model takes 100 from the first and 20 from the second. A failed call leaves nothing to
  // apply.
  std::size_t left = done > 0 ? static_cast<std::size_t>(done) : 0;
  off_t at = offset;
  for (int i = 0; i < count && left > 0; ++i) {
    const std::size_t piece = std::min(left, buffers[i].iov_len);
    apply_write(id, at, buffers[i].iov_base, piece);
    at += static_cast<off_t>(piece);
    left -= piece;
  }
  return done;
}

int PowerCutHost::ftruncate(int fd, off_t length) {
  const int id = inode_of(fd);
  if (id < 0) return inner().ftruncate(fd, length);
  change("ftruncate " + name_of(fd) + " " + std::to_string(length));
  const int result = inner().ftruncate(fd, length);
  if (result == 0) apply_truncate(id, length);
  return result;
}

int PowerCutHost::fsync(int fd) {
  const int id = inode_of(fd);
  const bool is_directory = directory_fds_.count(fd) != 0;
  // No fsync reaches the inner host: what is durable is decided in the model alone, and a cut
  // writes the files anew from it.
  if (id < 0 && !is_directory) return 0;   // outside the model: nothing to wait for
  change("fsync " + name_of(fd));
  // Syncing the directory makes names durable but no bytes, and syncing a file makes bytes durable
  // but no name, so a new file needs both to be sure to survive. The list must be emptied with the
  // names: replaying an old create over them could bring back a file that was since deleted.
  if (is_directory) {
    durable_names_ = names_;
    ops_.clear();
  } else {
    Inode& inode = inodes_[static_cast<std::size_t>(id)];
    inode.durable = inode.current;
    inode.dirty.clear();
  }
  return 0;
}

int PowerCutHost::rename(const char* from, const char* to) {
  const std::string source = watched_name(from);
  const std::string target = watched_name(to);
  if (source.empty() && target.empty()) return inner().rename(from, to);
  // The host still does the rename, but the model's names stay as they were.
  if (source.empty() || target.empty()) note(std::string("rename across the directory: ") + from + " " + to);
  change("rename " + source + " " + target);
  const int result = inner().rename(from, to);
  if (result == 0 && !source.empty() && !target.empty() && source != target) {
    const auto it = names_.find(source);
    if (it == names_.end()) {
      note("rename of an unknown file " + source);
      return result;
    }
    // The id is copied first because erasing makes the iterator invalid.
    const int id = it->second;
    names_.erase(it);
    // A file replaced here keeps its inode, so durable_names_ can still lead to it and a cut
    // before this change survives shows the old content.
    names_[target] = id;
    ops_.push_back({DirOp::rename, source, target, id});
  }
  return result;
}

int PowerCutHost::link(const char* from, const char* to) {
  const std::string source = watched_name(from);
  const std::string target = watched_name(to);
  if (source.empty() && target.empty()) return inner().link(from, to);
  if (source.empty() || target.empty()) note(std::string("link across the directory: ") + from + " " + to);
  change("link " + source + " " + target);
  const int result = inner().link(from, to);
  if (result == 0 && !source.empty() && !target.empty()) {
    const auto it = names_.find(source);
    if (it == names_.end()) {
      note("link of an unknown file " + source);
      return result;
    }
    // Both names now lead to one inode, so an fsync through either makes the bytes durable for
    // both.
    names_[target] = it->second;
    ops_.push_back({DirOp::link, source, target, it->second});
  }
  return result;
}

int PowerCutHost::unlink(const char* path) {
  const std::string name = watched_name(path);
  if (name.empty()) return inner().unlink(path);
  change("unlink " + name);
  const int result = inner().unlink(path);
  if (result == 0) {
    const auto it = names_.find(name);
    if (it == names_.end()) {
      note("unlink of an unknown file " + name);
      return result;
    }
    // Recorded before the erase, which ends the use of the iterator. The inode itself stays, for
    // descriptors still open on it and for a cut that loses the unlink.
    ops_.push_back({DirOp::unlink, {}, name, it->second});
    names_.erase(it);
  }
  return result;
}

int PowerCutHost::mkdir(const char* path, mode_t mode) {
  if (!watched_name(path).empty()) note(std::string("mkdir in the directory: ") + path);
  return inner().mkdir(path, mode);
}

int PowerCutHost::dup(int fd) {
  // The model knows descriptors by number, and the copy is not entered in fds_, so the use is
  // noted.
  if (inode_of(fd) >= 0 || directory_fds_.count(fd)) note("dup of a watched descriptor");
  return inner().dup(fd);
}

int PowerCutHost::dup2(int fd, int target) {
  if (inode_of(fd) >= 0 || directory_fds_.count(fd) || inode_of(target) >= 0)
    note("dup2 of a watched descriptor");
  return inner().dup2(fd, target);
}

// The same seed on the same state gives the same disk, so a failing case can be repeated. Two
// seeds are reserved for the extremes, losing or keeping all that was not synced; the others
// decide each length and page by one random bit.
std::map<std::string, std::string> PowerCutHost::disk_after_cut(std::uint32_t seed) const {
  std::mt19937 random(seed);
  auto keep = [&] {
    if (seed == kKeepNothing) return false;
    if (seed == kKeepEverything) return true;
    return (random() & 1) != 0;
  };
  Pick pick;
  pick.prefix = [&](std::size_t ops) -> std::size_t {
    if (seed == kKeepEverything) return ops;
    if (seed == kKeepNothing) return 0;
    // The + 1 makes both ends possible: with 3 name changes the result is 0 to 3 of them.
    return random() % (ops + 1);
  };
  pick.keep_length = [&](int) { return keep(); };
  pick.keep_page = [&](int, std::int64_t) { return keep(); };
  return disk_with(pick);
}

std::map<std::string, std::string> PowerCutHost::disk_losing_page(const std::string& name,
                                                                  std::int64_t page) const {
  const auto it = names_.find(name);
  // An unknown name gives -1, which no inode has, so the disk then keeps everything. The page is
  // matched by inode and is therefore lost under all names of the file; it shows its durable
  // bytes, or zeros beyond them.
  const int lost = it == names_.end() ? -1 : it->second;
  Pick pick;
  pick.prefix = [](std::size_t ops) { return ops; };
  pick.keep_length = [](int) { return true; };
  pick.keep_page = [&](int inode, std::int64_t p) { return inode != lost || p != page; };
  return disk_with(pick);
}

// Builds the contents by name from the choices in pick. Name changes survive in order, as a
// prefix, while the lengths and pages of files survive independently of one another and of the
// names.
std::map<std::string, std::string> PowerCutHost::disk_with(const Pick& pick) const {
  // The directory: a prefix of the name changes since its last sync.
  const std::size_t prefix = pick.prefix(ops_.size());
  std::map<std::string, int> names = durable_names_;
  for (std::size_t i = 0; i < prefix; ++i) {
    const DirOp& op = ops_[i];
    switch (op.kind) {
      case DirOp::create:
      case DirOp::link: names[op.to] = op.inode; break;
      case DirOp::rename:
        // Both halves belong to one change, so no cut shows the file under both names or under
        // neither.
        names.erase(op.from);
        names[op.to] = op.inode;
        break;
      case DirOp::unlink: names.erase(op.to); break;
    }
  }
  // Each file once, however many names it has: its pages are picked once.
  std::map<int, std::string> contents;
  for (const auto& [name, id] : names) {
    if (contents.count(id)) continue;
    const Inode& inode = inodes_[static_cast<std::size_t>(id)];
    std::string disk = inode.durable;
    // The length is picked apart from the pages. A new file of 10 bytes whose length survives but
    // whose page does not comes out as 10 zero bytes; if only the page survives, the file is
    // empty.
    const std::size_t length = pick.keep_length(id) ? inode.current.size() : inode.durable.size();
    disk.resize(length, '\0');
    for (std::int64_t page : inode.dirty) {
      if (!pick.keep_page(id, page)) continue;
      const auto begin = static_cast<std::size_t>(page) * kPageBytes;
      // After a shrink whose length was lost, the durable length runs past the end of current, and
      // the part of a kept page beyond that end becomes zeros.
      for (std::size_t at = begin; at < begin + kPageBytes && at < length; ++at)
        disk[at] = at < inode.current.size() ? inode.current[at] : '\0';
    }
    contents[id] = std::move(disk);
  }
  std::map<std::string, std::string> out;
  for (const auto& [name, id] : names) out[name] = contents[id];
  return out;
}

void PowerCutHost::cut_now(std::uint32_t seed) const { cut_to(disk_after_cut(seed)); }

void PowerCutHost::cut_now_losing_page(const std::string& name, std::int64_t page) const {
  cut_to(disk_losing_page(name, page));
}

// Works on the real files directly, not through the host calls, so nothing here is counted as a
// change. It does not return: _exit runs no destructors or exit handlers, so the program gets no
// chance to tidy up after the cut.
void PowerCutHost::cut_to(const std::map<std::string, std::string>& disk) const {
  std::error_code ec;
  std::vector<fs::path> present;
  // The paths are gathered before any is removed, so that the deletions do not disturb the
  // listing. Subdirectories are left alone.
  for (const fs::directory_entry& entry : fs::directory_iterator(directory_, ec))
    if (entry.is_regular_file(ec)) present.push_back(entry.path());
  for (const fs::path& path : present) fs::remove(path, ec);
  for (const auto& [name, bytes] : disk) {
    std::ofstream out(fs::path(directory_) / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) ::_exit(kPowerCutStatus + 1);   // the parent sees a child that failed
  }
  ::_exit(kPowerCutStatus);
}

}  // namespace vx::test
