#include "platform/entry_links.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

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

}  // namespace

EntryKind entry_kind(std::string_view path) {
  std::string host_path;
  struct stat st;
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
  if (host().unlink(host_path.c_str()) != 0) return dos_error_from_errno(errno);
  return DosError::ok;
}

}  // namespace vx
