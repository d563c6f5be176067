#pragma once
// The work directory of external dearchiving: made for each archive, emptied and removed
// after it, and a leftover of an interrupted run cleared at the next start-up. It must be a
// directory that nothing else uses; and since a mistyped setting or command line can name any
// directory (the board's upload area, the installation itself), the checker deletes only what
// it made.
//
// make_work_dir creates the directory and marks it as the checker's (platform/
// directory_mark.h: an extended attribute of the directory itself, which no archive member
// can forge or collide with). This process also remembers the directory's identity, so that
// it is cleared after its archive even where the file system keeps no marks. Result: ok;
// access_denied when the name exists (an existing directory is never reused, it may hold
// files that are not this archive's); otherwise the error of the creation. A mark that
// cannot be set does not fail it.
//
// clear_work_dir(directory, kept) refuses, with result 1 and nothing deleted:
//   - a name that is empty or begins with "." or a line feed;
//   - the root of a mapped drive;
//   - a name that is a symbolic link (never followed, not even to a directory) or a file;
//   - a directory that is or holds one of `kept` (the program directory, the store, the
//     current directory, the job's path: each as the host finds it, links followed);
//   - an existing directory that neither bears the mark, nor was made by this process, nor
//     is empty: a directory of a sysop's files, or a leftover of a build that did not mark
//     its work directories.
// Otherwise it deletes every file (read-only ones included) and every subdirectory, then the
// directory itself. It never leaves the tree: a symbolic link is a plain file to the
// directory search, so it is deleted as a link and never followed, and attributes are never
// changed through a link, nor on a file that has other names (a hard link, which may share
// the file with the world outside): such names are only removed. Subdirectories whose names
// begin with "." are cleared too, since an unpacked archive may hold them. When the
// directory still cannot be removed, what is left goes by its host names
// (remove_everything_below, platform/entry_links.h): a name that no DOS path reaches must not
// keep the directory, and every later run, from ever being cleared.
//
// Result: 0 when the directory was emptied and removed, 1 when refused, otherwise the DOS
// error of the removal (non-zero; path_not_found when there is nothing of that name).

#include <span>
#include <string>
#include <string_view>

#include "platform/dos_error.h"

namespace vx {

// A path that the work directory must never be nor hold, and what it is for the report
// ("the program directory").
struct KeptPath {
  std::string path;
  std::string what;
};

enum class WorkDirRefusal {
  none,         // the directory may be cleared (or there is nothing of that name)
  name,         // empty, or beginning with "." or a line feed
  drive_root,   // the root of a mapped drive
  not_a_directory,   // a symbolic link or a file
  holds_kept,   // it is or holds a kept path
  not_ours,     // not marked, not made by this process, not empty
};

[[nodiscard]] DosError make_work_dir(std::string_view directory);

// Why clear_work_dir would refuse `directory`; for holds_kept, *which receives the kept
// path it holds.
WorkDirRefusal work_dir_refusal(std::string_view directory, std::span<const KeptPath> kept = {},
                                const KeptPath** which = nullptr);

int clear_work_dir(std::string_view directory, std::span<const KeptPath> kept = {});

}  // namespace vx
