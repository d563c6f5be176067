#include "checker/scan/work_dir.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dir_search.h"
#include "platform/directory_mark.h"
#include "platform/drive_map.h"
#include "platform/entry_links.h"
#include "platform/file_ops.h"
#include "platform/path_identity.h"

namespace vx {
namespace {

constexpr std::uint8_t kPlainFiles = attr::read_only | attr::hidden | attr::system | attr::archive;

// The work directories this process made and has not cleared yet, by identity: where the
// file system keeps no marks, this is how a directory made for an archive is known as the
// checker's own when it is cleared after the archive.
std::vector<EntryId>& made_here() {
  static std::vector<EntryId> made;
  return made;
}

bool was_made_here(std::string_view directory) {
  EntryId id;
  if (entry_id(directory, id) != DosError::ok) return false;
  const std::vector<EntryId>& made = made_here();
  return std::find(made.begin(), made.end(), id) != made.end();
}

// A file with this one name loses its read-only attribute and goes, as DOS deletes it. A
// link, a second name of a file that may live outside the tree (a hard link), or a special
// file only loses its name here: changing its attributes would change what it names.
void remove_file(const std::string& path) {
  if (entry_kind(path) == EntryKind::file) {
    (void)set_attributes(path, 0);
    (void)delete_file(path);
  } else {
    (void)remove_entry_name(path);
  }
}

int clear_tree(const std::string& directory) {
  std::string d = directory;
  if (d.empty() || d.back() != '\\') d += '\\';
  const std::string pattern = d + "*.*";

  {
    DirSearch search;
    FindEntry entry;
    if (search.first(pattern, kPlainFiles, entry) == DosError::ok) {
      // Each file goes only after the search has moved past it.
      bool more = true;
      while (more) {
        const std::string victim = d + entry.name;
        const bool is_dir = (entry.attributes & attr::directory) != 0;
        more = search.next(entry) == DosError::ok;
        if (is_dir) continue;
        remove_file(victim);
      }
    }
  }
  {
    DirSearch search;
    FindEntry entry;
    if (search.first(pattern, attr::directory | attr::hidden, entry) == DosError::ok) {
      do {
        if (!(entry.attributes & attr::directory)) continue;
        if (entry.name == "." || entry.name == "..") continue;
        (void)clear_tree(d + entry.name);
      } while (search.next(entry) == DosError::ok);
    }
  }
  d.pop_back();
  return static_cast<int>(remove_directory(d));
}

}  // namespace

DosError make_work_dir(std::string_view directory) {
  if (DosError e = make_directory(directory); e != DosError::ok) return e;
  // Unmarked (no extended attributes here), the directory is still known by its identity
  // for as long as this process runs.
  (void)mark_directory(directory);
  EntryId id;
  if (entry_id(directory, id) == DosError::ok) made_here().push_back(id);
  return DosError::ok;
}

WorkDirRefusal work_dir_refusal(std::string_view directory, std::span<const KeptPath> kept,
                                const KeptPath** which) {
  if (directory.empty() || directory[0] == '.' || directory[0] == '\n') {
    return WorkDirRefusal::name;
  }
  // Judged with the backslash that the clearing appends: "C:" is cleared as "C:\".
  std::string d(directory);
  if (d.back() != '\\') d += '\\';
  if (is_drive_root(d)) return WorkDirRefusal::drive_root;
  const std::string name = d.substr(0, d.size() - 1);
  // A link is never followed, and a file is no directory to clear. Nothing of that name:
  // the clearing fails by itself and deletes nothing.
  const EntryKind kind = entry_kind(name);
  if (kind == EntryKind::missing) return WorkDirRefusal::none;
  if (kind != EntryKind::directory) return WorkDirRefusal::not_a_directory;
  for (const KeptPath& k : kept) {
    if (path_within(k.path, name)) {
      if (which != nullptr) *which = &k;
      return WorkDirRefusal::holds_kept;
    }
  }
  if (!directory_marked(name) && !was_made_here(name) && !directory_empty(name)) {
    return WorkDirRefusal::not_ours;
  }
  return WorkDirRefusal::none;
}

int clear_work_dir(std::string_view directory, std::span<const KeptPath> kept) {
  if (work_dir_refusal(directory, kept) != WorkDirRefusal::none) return 1;
  std::string d(directory);
  if (d.back() != '\\') d += '\\';
  const std::string name = d.substr(0, d.size() - 1);
  EntryId id;
  const bool identified = entry_id(name, id) == DosError::ok;
  int r = clear_tree(d);
  // What the DOS passes could not name (an unpacked host name holding a backslash) would keep
  // the directory, and with it every later run, from ever being cleared: it goes by its host
  // name, never through a link.
  if (r != 0 && directory_exists(name) && remove_everything_below(name) == DosError::ok) {
    r = static_cast<int>(remove_directory(name));
  }
  if (r == 0 && identified) {
    std::vector<EntryId>& made = made_here();
    made.erase(std::remove(made.begin(), made.end(), id), made.end());
  }
  return r;
}

}  // namespace vx
