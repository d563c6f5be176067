#pragma once
// What kind of host entry a DOS path names, told from the entry itself (lstat: a link is
// never followed), and the removal of a name without touching the file behind it. The work
// directory of external dearchiving needs both: what an archive put there may be a symbolic
// link out of the tree, or a second name (a hard link) of a file that lives elsewhere, and
// neither may be read through, nor have its attributes changed, before it goes.

#include <string_view>

#include "platform/dos_error.h"

namespace vx {

enum class EntryKind {
  missing,       // no such entry, or the path cannot be resolved
  directory,     // a real directory (never a link to one)
  file,          // a regular file with this one name
  shared_file,   // a regular file that has other names too (a hard link count above 1)
  link,          // a symbolic link, whatever it points to (or to nothing)
  special,       // a FIFO, socket or device node
};

EntryKind entry_kind(std::string_view path);

// Removes the name `path` from its directory whatever its read-only attribute, without
// changing the file it names: its other names, its attributes and its bytes stay. A link
// goes as a link. Fails with access_denied for a directory, file_not_found when missing,
// or the host's error as a DOS error.
[[nodiscard]] DosError remove_entry_name(std::string_view path);

// Removes everything below the DOS directory `directory` by host names, also names that no
// DOS path can reach (a host name holding "\\" names a directory and a file to DOS), which
// an archive may put there. Nothing is followed: a link, a FIFO or any other non-directory
// loses its name, a real directory is emptied the same way and removed. No attribute is
// changed. The directory itself stays. Refuses with access_denied when `directory` is not a
// real directory (a link to one, or a file); path_not_found when missing; otherwise ok, or
// the host's first error as a DOS error (the rest is still tried).
[[nodiscard]] DosError remove_everything_below(std::string_view directory);

}  // namespace vx
