/*
 * Answers questions about DOS paths by resolving them to host paths and comparing device and inode
 * numbers. entry_id and path_within take the identity of the entry itself through lstat, while
 * is_drive_root follows links on the side of the drive roots. The yes-or-no functions answer false
 * when the path they start from cannot be resolved.
 */
#include "platform/path_identity.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/drive_state.h"
#include "platform/errno_map.h"
#include "platform/host_calls.h"

namespace vx {
namespace {

// Both numbers are needed, since inode numbers repeat from one filesystem to another.
EntryId id_of(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// The host path of `path`, or of its nearest existing ancestor when it does not exist.
bool nearest_existing(std::string_view path, std::string& host_path) {
  DosPath dos;
  if (split_dos_path(path, dos) != DosError::ok) return false;
  while (true) {
    const DosError e = resolve_host_path(dos, Resolve::existing, host_path);
    if (e == DosError::ok) return true;
    // Only "not found" errors move the search up a level; another error ends it, as does running
    // out of components. If C:\WORK\NEW\A.TXT and NEW do not exist, two steps lead to C:\WORK.
    if (e != DosError::file_not_found && e != DosError::path_not_found) return false;
    if (dos.components.empty()) return false;
    dos.components.pop_back();
  }
}

}  // namespace

// `id` is written only on success.
DosError entry_id(std::string_view path, EntryId& id) {
  std::string host_path;
  if (DosError e = to_host(path, Resolve::existing, host_path); e != DosError::ok) return e;
  struct stat st;
  if (host().lstat(host_path.c_str(), &st) != 0) return dos_error_from_errno(errno);
  id = id_of(st);
  return DosError::ok;
}

bool path_within(std::string_view inner, std::string_view outer) {
  std::string outer_host;
  struct stat outer_st;
  if (to_host(outer, Resolve::existing, outer_host) != DosError::ok ||
      host().lstat(outer_host.c_str(), &outer_st) != 0 || !S_ISDIR(outer_st.st_mode)) {
    return false;
  }
  const EntryId wanted = id_of(outer_st);
  std::string inner_host;
  if (!nearest_existing(inner, inner_host)) return false;
  char* real = host().realpath(inner_host.c_str(), nullptr);
  if (real == nullptr) return false;
  // Copied so that the buffer realpath allocated can be freed at once, ahead of the returns in the
  // loop.
  const std::string canonical = real;
  std::free(real);
  // The canonical path holds no link: each of its prefixes is a real directory on the way.
  for (std::size_t end = canonical.size();; end = canonical.rfind('/', end - 1)) {
    // "/srv/work/a" is tried whole, then as "/srv/work", "/srv" and "/" (end 11, 9, 4, 0). An
    // `end` of 0 must return before the loop step, where end - 1 would wrap round.
    const std::string prefix = end == 0 ? "/" : canonical.substr(0, end);
    struct stat st;
    if (host().lstat(prefix.c_str(), &st) == 0 && id_of(st) == wanted) return true;
    if (end == 0) return false;
  }
}

bool is_drive_root(std::string_view path) {
  std::string full;
  if (dos_full_path(path, full) == DosError::ok && full.size() == 3) return true;   // "X:\"
  EntryId id;
  if (entry_id(path, id) != DosError::ok) return false;
  const DriveMap& map = drive_map();
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    std::optional<std::string> root = map.root(drive);
    struct stat st;
    // stat, not lstat: a root configured as a link counts as the directory it leads to, which is
    // what `id` is compared with.
    if (root && host().stat(root->c_str(), &st) == 0 && id_of(st) == id) return true;
  }
  return false;
}

bool directory_empty(std::string_view path) {
  std::string host_path;
  struct stat st;
  // lstat makes a link to an empty directory answer false.
  if (to_host(path, Resolve::existing, host_path) != DosError::ok ||
      host().lstat(host_path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return false;
  }
  DIR* listing = host().opendir(host_path.c_str());
  if (listing == nullptr) return false;
  bool empty = true;
  while (struct dirent* e = host().readdir(listing)) {
    const std::string_view name = e->d_name;
    // "." and ".." are listed even in an empty directory; the first other name settles the answer.
    if (name != "." && name != "..") {
      empty = false;
      break;
    }
  }
  host().closedir(listing);
  return empty;
}

}  // namespace vx
