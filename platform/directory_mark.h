#pragma once
// A mark that says "this program made this directory", kept by the file system outside the
// directory's entries: the extended attribute "user.vextrel.work" of the directory itself.
//
// The checker marks each work directory it makes and, at its next start, clears a leftover
// work directory only when it bears the mark (or is empty). A mark made of an entry inside
// the directory, a file of some fixed name, would not do: an archive member of that name
// could forge it, and the dearchivers refuse a member whose name exists already, so a mark
// file would let such an upload pass unchecked. An extended attribute of the directory
// itself lies outside everything an archive can write: its members land below the
// directory, never on it.
//
// Where the file system keeps no extended attributes (FAT, older NFS, tmpfs before Linux
// 6.6), nothing can be marked: mark_directory says so and the caller goes on unmarked.

#include <string_view>

#include "platform/dos_error.h"

namespace vx {

// Marks the real directory `path` (never through a link). ok; invalid_function when its
// file system keeps no extended attributes; access_denied for a link or anything that is not
// a directory; the errors of to_host (platform/drive_map.h); otherwise the host's error.
[[nodiscard]] DosError mark_directory(std::string_view path);

// True when `path` is a real directory (not a link to one) that bears the mark.
bool directory_marked(std::string_view path);

}  // namespace vx
