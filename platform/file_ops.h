#pragma once
// Files and directories with DOS's rules, on DOS paths (platform/drive_map.h).
//
// Attributes: directory = a host directory; read-only = the owner's write bit of a file or
// directory is clear; hidden = the name begins with a dot; archive = every entry that is
// not a directory; system = never.
// A symbolic link is a plain file (attributes from the link itself, never from its target),
// and deleting it removes the link.

#include <cstdint>
#include <string_view>

#include "platform/dos_error.h"

namespace vx {

namespace attr {
inline constexpr std::uint8_t read_only = 0x01;
inline constexpr std::uint8_t hidden = 0x02;
inline constexpr std::uint8_t system = 0x04;
inline constexpr std::uint8_t volume = 0x08;
inline constexpr std::uint8_t directory = 0x10;
inline constexpr std::uint8_t archive = 0x20;
}  // namespace attr

[[nodiscard]] DosError get_attributes(std::string_view path, std::uint8_t& attributes);
// Only the read-only bit changes anything on the host (the owner's write bit, of a file or a
// directory); the other bits are accepted and ignored, as they follow from the name and the
// kind of entry. Clearing it on a directory lets its entries be deleted again. On a link:
// access_denied (attributes are never changed through a link).
[[nodiscard]] DosError set_attributes(std::string_view path, std::uint8_t attributes);

bool file_exists(std::string_view path);        // exists and is not a directory
bool directory_exists(std::string_view path);
bool path_exists(std::string_view path);        // file or directory

// Fails with access_denied for a read-only file or a directory, file_not_found when missing.
[[nodiscard]] DosError delete_file(std::string_view path);
// Fails with access_denied when `to` exists, not_same_device across drives or host file
// systems, file_not_found when `from` is missing. Works for files and directories.
[[nodiscard]] DosError rename_file(std::string_view from, std::string_view to);
// Atomically puts `from` in the place of `to` (which may be missing): at every moment a
// reader finds either the old or the new `to`. Fails, leaving both as they were, with
// access_denied when `to` is read-only or a directory, not_same_device across host file
// systems, file_not_found when `from` is missing. The new file is on disk (synced) before
// it takes the place of the old one.
[[nodiscard]] DosError replace_file(std::string_view from, std::string_view to);
// As replace_file, but neither `from` nor the directory is synced: the replace is atomic for
// every reader, yet after a power cut `to` may be the old file, or the new one without all
// its bytes. For a caller that can tell those cases apart and makes the files durable later
// (sync_directory_of and a sync of the file).
[[nodiscard]] DosError replace_file_unsynced(std::string_view from, std::string_view to);
// Makes the entries of the directory that holds `path` durable (fsync of the directory), so
// a rename or a new name there survives a power cut. file_not_found / path_not_found when the
// directory is missing, write_fault when the host refuses the sync.
[[nodiscard]] DosError sync_directory_of(std::string_view path);
// access_denied when the name exists.
[[nodiscard]] DosError make_directory(std::string_view path);
// access_denied when not empty or not a directory (a link to a directory is not one),
// current_directory for the current directory of any drive or the root of any mapped drive,
// path_not_found when missing.
[[nodiscard]] DosError remove_directory(std::string_view path);

}  // namespace vx
