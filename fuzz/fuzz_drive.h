#pragma once
// What every fuzz target stands on: a private temporary directory with C: mapped to it, so
// that the code under test opens its files by the DOS paths it always uses (C:\DUPE.IDX);
// the host table the targets run under; the limit on the size of any file; and the report of
// a broken rule.
//
// The directory is $TMPDIR/vextrel-fuzz-XXXXXX (or under /tmp), one per process, made at the
// first use and removed when the process ends normally (a crash leaves it for a look). C:\ is
// its subdirectory C, the only drive mapped; the host's working directory is left alone, so
// the targets name their files by full paths (C:\DUPE). The helpers
// work on the host directly, in plain POSIX and the standard library, so that what they
// write and read does not depend on the code under test.
//
// The host table forwards every call to POSIX but two:
//  - fsync succeeds at once: no target cuts the power, and the kernel keeps every write of
//    the process; a real sync would only cost time;
//  - the machine's boot id (platform/boot_id.h) reads as the id set by set_boot_id, so that an
//    input can open its store in the boot its journal was closed in, or in another.
//
// No file may grow beyond kFileLimit: the process's file size limit is set to it, and a write
// past it ends the process with SIGXFSZ (libFuzzer reports it as a crash, with the input). No
// input of the targets' lengths justifies such a file; a file that size is a store that grows
// out of proportion to what it holds.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vx::fuzz {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint64_t kFileLimit = std::uint64_t{64} << 20;

// The boot id that the seeds' journals were closed in, and that an input's first open sees
// unless it chooses another boot.
inline constexpr std::string_view kSeedBootId = "fuzz-boot-0";

class FuzzDrive {
 public:
  // The process's drive, made and installed at the first call.
  static FuzzDrive& get();

  // Removes every entry below C:\ (a fresh start for the next input).
  void clear() const;
  // Writes a file below C:\ with exactly these bytes (`name` relative to C:\, "DUPE.IDX").
  void write(std::string_view name, const Bytes& bytes) const;
  // The bytes of a file below C:\; false (and `bytes` empty) when it is missing.
  bool read(std::string_view name, Bytes& bytes) const;
  // The bytes of a file below C:\, empty when it is missing.
  Bytes read(std::string_view name) const;

  // What the boot id reads as from now on; empty: it cannot be read.
  void set_boot_id(std::string_view id) const;

  FuzzDrive(const FuzzDrive&) = delete;
  FuzzDrive& operator=(const FuzzDrive&) = delete;

 private:
  FuzzDrive();
  std::string host_path(std::string_view name) const;

  std::string top_;    // the private directory
  std::string root_;   // top_ + "/C", the host directory of C:
};

// Reports a broken rule of target `target` on standard error and aborts, so that the fuzzer
// keeps the input that broke it.
[[noreturn]] void fuzz_fail(std::string_view target, std::string_view what);

}  // namespace vx::fuzz
