#pragma once
// Directory search, as DOS's find-first / find-next.
//
// The pattern is a DOS path whose last component may hold the wildcards "*" and "?"
// ("C:\FILES\*.*"). Names match without regard to case; "*.*" matches every name, with or
// without a dot. The attribute mask works as under DOS: plain files (read-only and archive
// included) are always returned; hidden, system and directory entries only when their bit is
// in the mask. "." and ".." are returned for a subdirectory (never for a drive's root) when
// directories are asked for. A symbolic link is always a plain file, so no walk follows it.
// Entries come in the order the host lists them.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos_error.h"

namespace vx {

struct FindEntry {
  std::string name;              // the host name as it is ("README.TXT", "readme.txt")
  std::uint8_t attributes = 0;   // attr:: bits
  std::uint32_t size = 0;        // bytes, clamped to 0xFFFFFFFF
  std::uint16_t time = 0;        // DOS packed time and date of the last change
  std::uint16_t date = 0;
};

// How much a search tells of each entry.
//   full:  as DOS does: attributes, size and time stamp, from the entry's own metadata (one
//          lstat per matching entry).
//   names: the name and, from the host's listing itself, whether the entry is a directory
//          (attributes directory, archive and hidden as under `full`; read_only is never set;
//          size, time and date are 0). No metadata is looked at unless the host's listing
//          cannot tell a directory from anything else. For a walk, which wants no more and
//          lists every entry twice (its files, then its subdirectories), this saves a host
//          call per entry and pass. An entry removed after the listing was read may still
//          come back, as under `full` one removed just after its lstat does.
enum class Listing { full, names };

class DirSearch {
 public:
  DirSearch();
  ~DirSearch();
  DirSearch(const DirSearch&) = delete;
  DirSearch& operator=(const DirSearch&) = delete;

  // First matching entry. no_more_files when nothing matches (also for an existing, empty
  // directory), path_not_found when the directory is missing, invalid_drive / not_ready.
  [[nodiscard]] DosError first(std::string_view pattern, std::uint8_t attribute_mask,
                               FindEntry& entry, Listing listing = Listing::full);
  // Next matching entry; no_more_files at the end.
  [[nodiscard]] DosError next(FindEntry& entry);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// DOS wildcard match of one name against one pattern component, without regard to case.
bool wildcard_match(std::string_view pattern, std::string_view name);

}  // namespace vx
