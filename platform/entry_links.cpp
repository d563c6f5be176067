/*
 * Classifies and removes host entries named by DOS paths, judging each by its own lstat data. The
 * three public functions first go through own_metadata, which splits the path, resolves it to a
 * host path and stats it, stopping at the first error. From there the work uses host paths alone,
 * so emptying a tree never has to turn a host name back into a DOS one.
 */
#include "platform/entry_links.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/drive_state.h"
#include "platform/errno_map.h"
#include "platform/host_calls.h"

namespace vx {
namespace {

DosError own_metadata(std::string_view path, std::string& host_path, struct stat& st) {
  DosPath dos;
  if (DosError error = split_dos_path(path, dos); error != DosError::ok) return error;
  if (DosError error = resolve_host_path(dos, Resolve::existing, host_path);
      error != DosError::ok) {
    return error;
  }
  if (host().lstat(host_path.c_str(), &st) != 0) return dos_error_from_errno(errno);
  return DosError::ok;
}

// Empties the host directory `dir`, which the caller has found to be a real directory.
DosError empty_host_directory(const std::string& dir) {
  DIR* listing = host().opendir(dir.c_str());
  if (!listing) return dos_error_from_errno(errno);
  // Names are gathered and the listing closed before anything is removed: deleting while reading
  // could upset the listing, and recursion would hold one open directory per level.
  std::vector<std::string> names;
  while (struct dirent* e = host().readdir(listing)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  host().closedir(listing);
  DosError first = DosError::ok;
  // Keeps the root cause: if a nested lstat fails with ENOMEM, insufficient_memory stays, and the
  // ENOTEMPTY that rmdir then gives for the parent is dropped.
  auto keep = [&first](DosError e) {
    if (first == DosError::ok) first = e;
  };
  for (const std::string& name : names) {
    const std::string path = dir + "/" + name;
    struct stat st;
    if (host().lstat(path.c_str(), &st) != 0) {
      keep(dos_error_from_errno(errno));
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      if (DosError e = empty_host_directory(path); e != DosError::ok) keep(e);
      if (host().rmdir(path.c_str()) != 0) keep(dos_error_from_errno(errno));
    } else if (host().unlink(path.c_str()) != 0) {
      keep(dos_error_from_errno(errno));
    }
  }
  return first;
}

}  // namespace

DosError remove_everything_below(std::string_view directory) {
  std::string host_path;
  struct stat st;
  if (DosError error = own_metadata(directory, host_path, st); error != DosError::ok) {
    return error;
  }
  if (!S_ISDIR(st.st_mode)) return DosError::access_denied;
  return empty_host_directory(host_path);
}

EntryKind entry_kind(std::string_view path) {
  std::string host_path;
  struct stat st;
  // Every failure counts as missing, also a refused lstat, so missing does not prove that the name
  // is free.
  if (own_metadata(path, host_path, st) != DosError::ok) return EntryKind::missing;
  if (S_ISLNK(st.st_mode)) return EntryKind::link;
  if (S_ISDIR(st.st_mode)) return EntryKind::directory;
  if (!S_ISREG(st.st_mode)) return EntryKind::special;
  return st.st_nlink > 1 ? EntryKind::shared_file : EntryKind::file;
}

DosError remove_entry_name(std::string_view path) {
  std::string host_path;
  struct stat st;
  if (DosError error = own_metadata(path, host_path, st); error != DosError::ok) return error;
  if (S_ISDIR(st.st_mode)) return DosError::access_denied;
  // unlink needs write permission on the directory, not on the file, so a read-only file goes
  // without a chmod that its other names would share.
  if (host().unlink(host_path.c_str()) != 0) return dos_error_from_errno(errno);
  return DosError::ok;
}

}  // namespace vx
