#pragma once
// The job of a run and the masks through which the rest of the checker tests it. A mode holds
// exactly one of the four values; code never compares against a value where the behaviour is
// defined by a mask, so every rule of the table below lives in one named function.

#include <cstdint>

namespace vx {

using ScanMode = std::uint16_t;

inline constexpr ScanMode MODE_PATH = 1;          // a path or a list file: build the database
inline constexpr ScanMode MODE_ARCHIVE_ONLY = 2;  // -f: one file, only if it is a ZIP archive
inline constexpr ScanMode MODE_DIRECTORY = 4;     // -d: every file of a tree as a plain file
inline constexpr ScanMode MODE_ANY = 8;           // -a: one upload, archives included

// The job argument goes to check_file (-f, -a).
constexpr bool mode_checks_single_file(ScanMode m) { return (m & 0x0A) != 0; }
// The job argument goes to scan_directory (path, -d).
constexpr bool mode_walks_directory(ScanMode m) { return (m & 0x05) != 0; }
// A name ending in ".ZIP" is read from its central directory.
constexpr bool mode_reads_zip(ScanMode m) { return (m & 0x0B) != 0; }
// A configured archiver extension goes to its dearchiver (or is passed over).
constexpr bool mode_dearchives(ScanMode m) { return (m & 0x09) != 0; }
// Any other file is checked by its own signature.
constexpr bool mode_checks_plain(ScanMode m) { return (m & 0x0D) != 0; }
// Executable extensions are counted in every mode but a database build.
constexpr bool mode_counts_exes(ScanMode m) { return m != MODE_PATH; }
// Subdirectories are walked whatever Recurse says.
constexpr bool mode_always_recurses(ScanMode m) { return (m & MODE_DIRECTORY) != 0; }
// The log is always opened, and database-build-only log lines are written.
constexpr bool mode_is_build(ScanMode m) { return (m & MODE_PATH) != 0; }
// A run with a verdict and VEXTREL.RES.
constexpr bool mode_has_verdict(ScanMode m) { return m != MODE_PATH; }

}  // namespace vx
