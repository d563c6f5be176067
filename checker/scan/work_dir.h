#pragma once
// The work directory of external dearchiving: emptied and removed at every start-up and
// after every archive. It must be a directory that nothing else uses.
//
// clear_work_dir deletes every file (read-only ones included) and every subdirectory of
// `directory`, then the directory itself. It never leaves the tree: a symbolic link is a
// plain file to the directory search, so it is deleted as a link and never followed, and
// attributes are never changed through a link, nor on a file that has other names (a hard
// link, which may share the file with the world outside): such names are only removed.
// Subdirectories whose names begin with "." (other than "." and "..") are cleared too, since
// an unpacked archive may hold them and a work directory that keeps them could never be
// removed. When the directory still cannot be removed, what is left goes by its host names
// (remove_everything_below, platform/entry_links.h): a name that no DOS path reaches must not
// keep the directory, and every later run, from ever being cleared.
//
// A work directory name that is itself a symbolic link (or a plain file) is not entered: the
// removal fails and nothing is deleted.
//
// Result: 0 when the directory was emptied and removed; 1 when the name is refused (empty,
// beginning with "." or a line feed, or the root of a drive, which is never a work
// directory); otherwise the DOS error of the removal (non-zero).

#include <string_view>

namespace vx {

int clear_work_dir(std::string_view directory);

}  // namespace vx
