#pragma once
// Drive letters, current directories and the translation of DOS paths to host paths.
//
// A DOS path is "D:\DIR\NAME.EXT" (drive letter, colon, backslash-separated components;
// "/" is accepted as a separator too). Drive letters map to host directories: by default
// C: is the host root "/", so "/srv/files" and "C:\srv\files" name the same thing. The
// environment variable VEXTREL_DRIVES ("C=/srv/bbs/dos;D:=/mnt/cd") replaces the map; its
// grammar is DriveMap::parse's (docs/drives.md).
//
// Names compare without regard to case: a component is resolved by the exact host name
// first, else, among the entries of the directory that match it without regard to case, the
// smallest in byte order. ".." never climbs above the root of a drive.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos_error.h"

namespace vx {

class DriveMap {
 public:
  // The form an entry of VEXTREL_DRIVES must have, as error messages name it.
  static constexpr std::string_view kEntryForm =
      "L=DIR or L:=DIR, with L a drive letter and DIR an absolute host directory";

  // The map named by VEXTREL_DRIVES, or C: = "/" when the variable is unset or empty. When
  // the variable cannot be parsed, `error` (if given) receives parse's message and the map
  // holds no drive at all: nothing is reached through a map that the sysop did not mean.
  static DriveMap from_environment(std::string* error = nullptr);
  // Parses the entries of `text`, separated by ";": each "L=DIR" or "L:=DIR", L a drive
  // letter A-Z in either case, DIR an absolute host directory (beginning with "/"; trailing
  // slashes are dropped). Empty entries (";;", a trailing ";") are ignored. Anything else,
  // blanks or tabs around an entry included (a blank inside DIR is part of the name), and a
  // letter mapped twice, make it fail: false, `error` names the entry and the accepted form,
  // and `map` is left with no drive.
  [[nodiscard]] static bool parse(std::string_view text, DriveMap& map, std::string& error);
  // As above for a text known to be well formed (tests, benchmarks); a malformed text maps
  // no drive.
  static DriveMap parse(std::string_view text);

  // Host directory of a drive ('A'..'Z', either case); nullopt when not mapped.
  std::optional<std::string> root(char drive) const;
  void map(char drive, std::string host_directory);

 private:
  std::array<std::string, 26> roots_{};   // empty: not mapped
};

// The process-wide map and current directories. Initialised from the environment at first use
// (the current drive is the drive whose host directory holds the host working directory, the
// one with the longest root when several do; C: otherwise, at its root).
// Tests replace it with use_drive_map().
void use_drive_map(const DriveMap& map);
const DriveMap& drive_map();

// Current drive as an upper-case letter.
char current_drive();
[[nodiscard]] DosError set_current_drive(char drive);   // invalid_drive, not_ready

// Current directory of a drive, without drive and without leading backslash ("" at the root,
// "PCB\UPLOAD" below it), as DOS's get-current-directory returns it. drive 0 = current drive.
[[nodiscard]] DosError current_directory(char drive, std::string& directory);
// Changes the current directory of the path's drive (the drive stays current or not as it
// was). On the current drive the host working directory follows, so that child processes
// start where DOS says they do.
[[nodiscard]] DosError change_directory(std::string_view dos_path);

// The absolute DOS form of a path: drive letter upper-cased, relative paths joined to the
// drive's current directory, "." and ".." folded, separators made backslashes, no trailing
// backslash except for a root ("C:\"). Components keep the case as written. Fails with
// invalid_drive for an unmapped drive and path_not_found for a path that climbs above the root.
[[nodiscard]] DosError dos_full_path(std::string_view dos_path, std::string& full);

enum class Resolve {
  existing,     // every component must exist
  for_create,   // every directory must exist; the last component may be missing, and then keeps
                // the name as written (an existing case variant is reused)
};

// Host path of a DOS path. Errors: invalid_drive (drive not mapped), not_ready (its host
// directory is missing), path_not_found (a directory is missing, or the path climbs above
// the root), file_not_found (Resolve::existing and the last component is missing).
[[nodiscard]] DosError to_host(std::string_view dos_path, Resolve mode, std::string& host_path);

// DOS form of an absolute host path, through the mapped drive with the longest root that
// holds it; nullopt when no drive holds it.
std::optional<std::string> to_dos(std::string_view host_path);

}  // namespace vx
