// Files and directories with DOS's rules.
#include "platform/file_ops.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/drive_state.h"
#include "platform/errno_map.h"
#include "platform/host_attributes.h"
#include "platform/host_calls.h"

namespace vx {
namespace {

// Resolves an existing entry and reads its own metadata (a link is not followed). The
// resolution has just looked at the entry, so only a drive's root needs a look of its own.
DosError lookup(std::string_view path, DosPath& dos, std::string& host_path, struct stat& st) {
  if (DosError error = split_dos_path(path, dos); error != DosError::ok) return error;
  bool found = false;
  if (DosError error = resolve_host_path(dos, Resolve::existing, host_path, &st, &found);
      error != DosError::ok) {
    return error;
  }
  if (!found && host().lstat(host_path.c_str(), &st) != 0) return dos_error_from_errno(errno);
  return DosError::ok;
}

// The new name of a rename or replace: a name on the same drive as `from`, never a drive's
// root, resolved for creation (the entry may or may not exist).
DosError resolve_target(std::string_view to, const DosPath& from, DosPath& to_dos,
                        std::string& to_host) {
  if (DosError error = split_dos_path(to, to_dos); error != DosError::ok) return error;
  if (to_dos.drive != from.drive) return DosError::not_same_device;
  if (to_dos.components.empty()) return DosError::access_denied;   // a drive's root
  return resolve_host_path(to_dos, Resolve::for_create, to_host);
}

std::string parent_of(const std::string& host_path) {
  std::size_t slash = host_path.rfind('/');
  if (slash == 0 || slash == std::string::npos) return "/";
  return host_path.substr(0, slash);
}

// Makes a rename or a new name durable: the directory entry is on disk once its directory is.
void sync_directory(const std::string& directory) {
  int fd = host().open(directory.c_str(), O_RDONLY | O_DIRECTORY, 0);
  if (fd < 0) return;
  host().fsync(fd);
  host().close(fd);
}

bool same_entry(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

DosError get_attributes(std::string_view path, std::uint8_t& attributes) {
  DosPath dos;
  std::string host_path;
  struct stat st;
  if (DosError error = lookup(path, dos, host_path, st); error != DosError::ok) return error;
  // The host name decides about "hidden", not the case in which the path was written; a
  // drive's root has no name.
  std::string_view name = dos.components.empty()
                              ? std::string_view()
                              : std::string_view(host_path).substr(host_path.rfind('/') + 1);
  attributes = host_attributes(name, st);
  return DosError::ok;
}

DosError set_attributes(std::string_view path, std::uint8_t attributes) {
  DosPath dos;
  std::string host_path;
  struct stat st;
  if (DosError error = lookup(path, dos, host_path, st); error != DosError::ok) return error;
  if (S_ISLNK(st.st_mode)) return DosError::access_denied;
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return DosError::access_denied;
  mode_t mode = st.st_mode & 07777;
  mode_t wanted = (attributes & attr::read_only) ? (mode & ~mode_t{S_IWUSR}) : (mode | S_IWUSR);
  if (wanted == mode) return DosError::ok;
  if (host().chmod(host_path.c_str(), wanted) != 0) return dos_error_from_errno(errno);
  return DosError::ok;
}

bool file_exists(std::string_view path) {
  DosPath dos;
  std::string host_path;
  struct stat st;
  return lookup(path, dos, host_path, st) == DosError::ok && !S_ISDIR(st.st_mode);
}

bool directory_exists(std::string_view path) {
  DosPath dos;
  std::string host_path;
  struct stat st;
  return lookup(path, dos, host_path, st) == DosError::ok && S_ISDIR(st.st_mode);
}

bool path_exists(std::string_view path) {
  DosPath dos;
  std::string host_path;
  struct stat st;
  return lookup(path, dos, host_path, st) == DosError::ok;
}

DosError delete_file(std::string_view path) {
  DosPath dos;
  std::string host_path;
  struct stat st;
  if (DosError error = lookup(path, dos, host_path, st); error != DosError::ok) return error;
  if (S_ISDIR(st.st_mode) || host_read_only(st)) return DosError::access_denied;
  if (host().unlink(host_path.c_str()) != 0) return dos_error_from_errno(errno);
  return DosError::ok;
}

DosError rename_file(std::string_view from, std::string_view to) {
  DosPath from_dos;
  std::string from_host;
  struct stat from_st;
  if (DosError error = lookup(from, from_dos, from_host, from_st); error != DosError::ok) {
    return error;
  }
  DosPath to_dos_path;
  std::string to_host_path;
  if (DosError error = resolve_target(to, from_dos, to_dos_path, to_host_path); error != DosError::ok)
    return error;
  struct stat to_st;
  if (host().lstat(to_host_path.c_str(), &to_st) == 0) {
    if (!same_entry(to_st, from_st) || to_host_path != from_host) return DosError::access_denied;
    // The new name is a case variant of the old one: the entry takes the case as written.
    to_host_path = parent_of(from_host) + "/" + to_dos_path.components.back();
    if (to_host_path == from_host) return DosError::ok;
    if (host().lstat(to_host_path.c_str(), &to_st) == 0) return DosError::access_denied;
  }
  // A file is linked under its new name first, which fails when the name exists, so a name
  // that appears meanwhile is never overwritten. Directories cannot be linked.
  if (!S_ISDIR(from_st.st_mode)) {
    if (host().link(from_host.c_str(), to_host_path.c_str()) == 0) {
      if (host().unlink(from_host.c_str()) != 0) {
        int error_number = errno;
        host().unlink(to_host_path.c_str());
        return dos_error_from_errno(error_number);
      }
      return DosError::ok;
    }
    if (errno == EEXIST) return DosError::access_denied;
    if (errno == EXDEV) return DosError::not_same_device;
    if (errno == ENOENT) return DosError::path_not_found;
    // A host file system without hard links: rename, having checked the name just above.
  }
  if (host().rename(from_host.c_str(), to_host_path.c_str()) != 0) {
    // EINVAL: a directory moved into itself.
    if (errno == EINVAL) return DosError::access_denied;
    return dos_error_from_errno(errno, DosError::path_not_found);
  }
  return DosError::ok;
}

namespace {

DosError replace(std::string_view from, std::string_view to, bool synced) {
  DosPath from_dos;
  std::string from_host;
  struct stat from_st;
  if (DosError error = lookup(from, from_dos, from_host, from_st); error != DosError::ok) {
    return error;
  }
  if (S_ISDIR(from_st.st_mode)) return DosError::access_denied;
  DosPath to_dos_path;
  std::string to_host_path;
  if (DosError error = resolve_target(to, from_dos, to_dos_path, to_host_path); error != DosError::ok)
    return error;
  struct stat to_st;
  if (host().lstat(to_host_path.c_str(), &to_st) == 0) {
    if (S_ISDIR(to_st.st_mode) || host_read_only(to_st)) return DosError::access_denied;
    if (same_entry(to_st, from_st)) return DosError::ok;
  }
  if (synced && S_ISREG(from_st.st_mode)) {
    int fd = host().open(from_host.c_str(), O_RDONLY | O_NONBLOCK, 0);
    if (fd < 0) return dos_error_from_errno(errno);
    int synced = host().fsync(fd);
    int error_number = errno;
    host().close(fd);
    if (synced != 0) return dos_error_from_errno(error_number, DosError::write_fault);
  }
  if (host().rename(from_host.c_str(), to_host_path.c_str()) != 0) {
    return dos_error_from_errno(errno, DosError::path_not_found);
  }
  if (synced) sync_directory(parent_of(to_host_path));
  return DosError::ok;
}

}  // namespace

DosError replace_file(std::string_view from, std::string_view to) { return replace(from, to, true); }

DosError replace_file_unsynced(std::string_view from, std::string_view to) {
  return replace(from, to, false);
}

DosError sync_directory_of(std::string_view path) {
  DosPath dos;
  if (DosError error = split_dos_path(path, dos); error != DosError::ok) return error;
  if (dos.components.empty()) return DosError::access_denied;
  dos.components.pop_back();
  std::string directory;
  if (DosError error = resolve_host_path(dos, Resolve::existing, directory); error != DosError::ok)
    return error;
  const int fd = host().open(directory.c_str(), O_RDONLY | O_DIRECTORY, 0);
  if (fd < 0) return dos_error_from_errno(errno, DosError::path_not_found);
  const int synced = host().fsync(fd);
  host().close(fd);
  return synced == 0 ? DosError::ok : DosError::write_fault;
}

DosError make_directory(std::string_view path) {
  DosPath dos;
  if (DosError error = split_dos_path(path, dos); error != DosError::ok) return error;
  if (dos.components.empty()) return DosError::access_denied;
  std::string host_path;
  if (DosError error = resolve_host_path(dos, Resolve::for_create, host_path);
      error != DosError::ok) {
    return error;
  }
  if (host().mkdir(host_path.c_str(), 0777) != 0) {
    return dos_error_from_errno(errno, DosError::path_not_found);
  }
  return DosError::ok;
}

DosError remove_directory(std::string_view path) {
  DosPath dos;
  std::string host_path;
  struct stat st;
  DosError error = lookup(path, dos, host_path, st);
  if (error == DosError::file_not_found) return DosError::path_not_found;
  if (error != DosError::ok) return error;
  if (!S_ISDIR(st.st_mode)) return DosError::access_denied;
  if (dos.components.empty()) return DosError::current_directory;   // a root is always current
  // The current directory of any drive stays, as under DOS; so does the root of another
  // drive mapped inside this one, which is always a current directory of its own.
  DriveState& state = drive_state();
  for (int d = 0; d < 26; ++d) {
    std::optional<std::string> root = state.map.root(static_cast<char>('A' + d));
    if (!root) continue;
    struct stat root_st;
    if (host().stat(root->c_str(), &root_st) == 0 && same_entry(root_st, st)) {
      return DosError::current_directory;
    }
    if (state.cwd[d].empty()) continue;
    DosPath cwd;
    if (split_dos_path(std::string{static_cast<char>('A' + d), ':', '\\'} + state.cwd[d], cwd) !=
        DosError::ok) {
      continue;
    }
    std::string cwd_host;
    struct stat cwd_st;
    if (resolve_host_path(cwd, Resolve::existing, cwd_host) == DosError::ok &&
        host().stat(cwd_host.c_str(), &cwd_st) == 0 && same_entry(cwd_st, st)) {
      return DosError::current_directory;
    }
  }
  if (host().rmdir(host_path.c_str()) != 0) {
    return dos_error_from_errno(errno, DosError::path_not_found);
  }
  return DosError::ok;
}

}  // namespace vx
