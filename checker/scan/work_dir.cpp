#include "checker/scan/work_dir.h"

#include <string>

#include "platform/dir_search.h"
#include "platform/drive_map.h"
#include "platform/entry_links.h"
#include "platform/file_ops.h"

namespace vx {
namespace {

constexpr std::uint8_t kPlainFiles = attr::read_only | attr::hidden | attr::system | attr::archive;

bool is_drive_root(std::string_view directory) {
  std::string full;
  if (dos_full_path(directory, full) != DosError::ok) return false;
  return full.size() == 3 && full[1] == ':' && full[2] == '\\';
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

int clear_work_dir(std::string_view directory) {
  if (directory.empty() || directory[0] == '.' || directory[0] == '\n') return 1;
  // Judged with the backslash that the clearing appends: "C:" is cleared as "C:\".
  std::string d(directory);
  if (d.back() != '\\') d += '\\';
  if (is_drive_root(d)) return 1;
  // The work directory itself must be a directory, not a link to one: a link is a plain file
  // to the host layer, and nothing is deleted through it. Its removal then fails, so the
  // run reports the work directory as not cleared.
  const std::string name = d.substr(0, d.size() - 1);
  std::uint8_t attributes = 0;
  if (get_attributes(name, attributes) == DosError::ok && !(attributes & attr::directory)) {
    return static_cast<int>(remove_directory(name));
  }
  int r = clear_tree(d);
  // What the DOS passes could not name (an unpacked host name holding a backslash) would keep
  // the directory, and with it every later run, from ever being cleared: it goes by its host
  // name, never through a link.
  if (r != 0 && directory_exists(name) && remove_everything_below(name) == DosError::ok) {
    r = static_cast<int>(remove_directory(name));
  }
  return r;
}

}  // namespace vx
