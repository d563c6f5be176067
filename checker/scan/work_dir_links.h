#pragma once
// What a dearchiver leaves in the work directory is walked and read before the directory is
// cleared. remove_links_from_tree first takes out of `directory` and all its subdirectories
// every entry that is not a regular file with a single name or a real directory: symbolic
// links (which could lead the walk out of the tree), second names of files (hard links,
// which may share a file with the world outside), FIFOs, sockets and device nodes (which
// could hold a reader for ever). Only the names go; whatever they named is left unchanged.
//
// Result: the number of names removed; names that could not be removed are not counted, and
// clear_work_dir later removes them by their names alone as well.

#include <string_view>

namespace vx {

int remove_links_from_tree(std::string_view directory);

}  // namespace vx
