#pragma once
// Where DOS paths really are on the host: the facts that keep a work directory away from
// everything it must never hold. Two DOS paths may name one host entry (names compare without
// regard to case, drives may overlap, links lead elsewhere), so every answer here compares
// host entries by their identity (device and inode), never DOS texts.

#include <cstdint>
#include <string_view>

#include "platform/dos_error.h"

namespace vx {

struct EntryId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const EntryId&) const = default;
};

// The identity of the entry `path` names itself (a link is not followed). The errors of
// to_host (platform/drive_map.h), or the host's error.
[[nodiscard]] DosError entry_id(std::string_view path, EntryId& id);

// True when the real directory `outer` (not a link to one) is the host directory where
// `inner` lies, or one of its ancestors. `inner` is taken as the host finds it, links on its
// way followed; when it does not exist, its nearest existing ancestor stands for it (a file
// that is still to come lies where its directory is). False when `outer` is no real
// directory or `inner` cannot be resolved at all (an unmapped drive).
bool path_within(std::string_view inner, std::string_view outer);

// True when `path` names a drive's root: "X:\" itself, or a host directory that some drive
// maps as its root (with C: = "/srv" and D: = "/srv/cd", C:\CD is D:'s root). False on an
// unmapped drive, where nothing can be reached.
bool is_drive_root(std::string_view path);

// True when `path` is a real directory without any entry (host names that no DOS path can
// reach included).
bool directory_empty(std::string_view path);

}  // namespace vx
