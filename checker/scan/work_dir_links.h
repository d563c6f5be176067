#pragma once
// What a dearchiver leaves in the work directory is walked and read before the directory is
// cleared. remove_links_from_tree first takes out of `directory` and all its subdirectories
// every entry that is not a regular file with a single name or a real directory: symbolic
// links (which could lead the walk out of the tree), second names of files (hard links,
// which may share a file with the world outside), FIFOs, sockets and device nodes (which
// could hold a reader for ever). Only the names go; whatever they named is left unchanged.
//
// Result: the number of names removed (for the log); names that could not be removed are
// not counted and are still refused by clear_work_dir's own rules.

#include <string_view>

namespace vx {

int remove_links_from_tree(std::string_view directory);

}  // namespace vx
