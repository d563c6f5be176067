/*
 * Gives the fuzz targets a throwaway C: drive and a host call table with a boot id they can
 * choose. The first FuzzDrive::get() makes the directory, maps it and installs the table; targets
 * then fill and inspect files through the helpers. The boot id is shared state: set_boot_id writes
 * a file that FuzzHost::open substitutes for the real one.
 */
#include "fuzz/fuzz_drive.h"

#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/boot_id.h"
#include "platform/drive_map.h"
#include "platform/host_calls.h"

namespace vx::fuzz {
namespace fs = std::filesystem;

namespace {

// POSIX but for the boot id and fsync (see fuzz_drive.h).
class FuzzHost : public ForwardingHostCalls {
 public:
  FuzzHost() : ForwardingHostCalls(posix_host()) {}
  void use_boot_file(std::string path) { boot_file_ = std::move(path); }
  void set_readable(bool readable) { readable_ = readable; }

  // Only the exact BOOT_ID_PATH is redirected; an unreadable id fails as a missing file does, with
  // -1 and ENOENT.
  int open(const char* path, int flags, mode_t mode) override {
    if (std::string_view(path) != BOOT_ID_PATH) return inner().open(path, flags, mode);
    if (!readable_) {
      errno = ENOENT;
      return -1;
    }
    return inner().open(boot_file_.c_str(), flags, mode);
  }
  int fsync(int) override { return 0; }

 private:
  std::string boot_file_;
  bool readable_ = true;
};

FuzzHost& fuzz_host() {
  static FuzzHost host;
  return host;
}

// Changes the soft limit only, and never raises it: an unlimited or 1 GiB limit becomes 64 MiB,
// while one of 16 MiB stays.
void lower_file_size_limit() {
  struct rlimit limit {};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0) fuzz_fail("drive", "cannot read the file size limit");
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > kFileLimit) limit.rlim_cur = kFileLimit;
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) fuzz_fail("drive", "cannot set the file size limit");
}

}  // namespace

FuzzDrive& FuzzDrive::get() {
  static FuzzDrive drive;
  // Statics are destroyed in reverse order: cleanup runs first, while drive.top_ still exists, and
  // the scope ends before the host it was given, which the drive's constructor has already
  // created.
  static HostCallsScope scope(fuzz_host());
  // The directory goes when the process ends normally (a crash leaves it for a look).
  static const struct Cleanup {
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(drive.top_, ec);
    }
  } cleanup;
  (void)cleanup;
  return drive;
}

FuzzDrive::FuzzDrive() {
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vextrel-fuzz-XXXXXX";
  // mkdtemp replaces the X's in place, so pattern holds the real name from here on.
  if (mkdtemp(pattern.data()) == nullptr) fuzz_fail("drive", "cannot make a directory from " + pattern);
  std::error_code ec;
  top_ = fs::canonical(pattern, ec).string();
  if (ec) top_ = pattern;
  root_ = top_ + "/C";
  fs::create_directory(root_, ec);
  if (ec) fuzz_fail("drive", "cannot make " + root_);
  // The file sits beside C, not in it, so clear() leaves the boot id alone.
  fuzz_host().use_boot_file(top_ + "/boot_id");
  set_boot_id(kSeedBootId);

  // Only C: is mapped. The host's working directory stays where it is (libFuzzer reads its
  // corpus and writes its findings by paths relative to it), so C: is the current drive at
  // its root: the targets use full paths.
  DriveMap map;
  map.map('C', root_);
  use_drive_map(map);
  lower_file_size_limit();
}

std::string FuzzDrive::host_path(std::string_view name) const {
  return root_ + "/" + std::string(name);
}

void FuzzDrive::clear() const {
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(root_, ec)) {
    std::error_code removed;
    fs::remove_all(entry.path(), removed);
    if (removed) fuzz_fail("drive", "cannot remove " + entry.path().string());
  }
  if (ec) fuzz_fail("drive", "cannot list " + root_);
}

void FuzzDrive::write(std::string_view name, const Bytes& bytes) const {
  const fs::path path = host_path(name);
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // One test after close() covers a failed open, write or flush, as the stream keeps its error
  // state.
  if (!out) fuzz_fail("drive", "cannot write " + path.string());
}

bool FuzzDrive::read(std::string_view name, Bytes& bytes) const {
  bytes.clear();
  std::ifstream in(host_path(name), std::ios::binary | std::ios::ate);
  if (!in) return false;
  bytes.resize(static_cast<std::size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!in) fuzz_fail("drive", "cannot read " + host_path(name));
  return true;
}

// A missing file and an empty one look alike here; the other overload tells them apart by its
// result.
Bytes FuzzDrive::read(std::string_view name) const {
  Bytes bytes;
  (void)read(name, bytes);
  return bytes;
}

void FuzzDrive::set_boot_id(std::string_view id) const {
  fuzz_host().set_readable(!id.empty());
  // The old file stays but is hidden; the next non-empty id overwrites it and makes it readable
  // again.
  if (id.empty()) return;
  std::ofstream out(top_ + "/boot_id", std::ios::trunc);
  out << id << "\n";
  out.close();
  if (!out) fuzz_fail("drive", "cannot write the boot id");
}

void fuzz_fail(std::string_view target, std::string_view what) {
  // The views need not end in a NUL, hence the explicit lengths.
  std::fprintf(stderr, "\nfuzz %.*s: %.*s\n", static_cast<int>(target.size()), target.data(),
               static_cast<int>(what.size()), what.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace vx::fuzz
