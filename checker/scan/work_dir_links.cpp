/*
 * Cleans a dearchived tree depth first: each directory's names are listed, then judged one by one,
 * with real directories entered and kept while links and special entries lose their names.
 */
#include "checker/scan/work_dir_links.h"

#include <string>
#include <vector>

#include "platform/dir_search.h"
#include "platform/entry_links.h"
#include "platform/file_ops.h"

namespace vx {

int remove_links_from_tree(std::string_view directory) {
  std::string d(directory);
  if (d.empty() || d.back() != '\\') d += '\\';
  constexpr std::uint8_t kEverything =
      attr::read_only | attr::hidden | attr::system | attr::archive | attr::directory;

  // Names are gathered first, so that nothing is removed under an open search.
  std::vector<std::string> names;
  {
    DirSearch search;
    FindEntry entry;
    if (search.first(d + "*.*", kEverything, entry) == DosError::ok) {
      do {
        if (entry.name != "." && entry.name != "..") names.push_back(entry.name);
      } while (search.next(entry) == DosError::ok);
    }
  }
  int removed = 0;
  for (const std::string& name : names) {
    const std::string path = d + name;
    switch (entry_kind(path)) {
      // Only a real directory is entered; a symbolic link to one has its own kind and is removed
      // below, so the recursion stays inside the tree.
      case EntryKind::directory:
        removed += remove_links_from_tree(path);
        break;
      case EntryKind::file:
      case EntryKind::missing:
        break;
      case EntryKind::shared_file:
      case EntryKind::link:
      case EntryKind::special:
        // A failed removal is simply not counted, and the loop goes on with the remaining names.
        if (remove_entry_name(path) == DosError::ok) ++removed;
        break;
    }
  }
  return removed;
}

}  // namespace vx
