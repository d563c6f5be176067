/*
 * Sets and reads one extended attribute on a directory's host path. Both calls go through
 * real_directory first, which refuses links and non-directories. The l-forms of the host calls
 * then keep the last component from being followed as a link.
 */
#include "platform/directory_mark.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/drive_map.h"
#include "platform/errno_map.h"
#include "platform/host_calls.h"

namespace vx {
namespace {

constexpr const char* kAttribute = "user.vextrel.work";
constexpr std::string_view kValue = "vextrel work directory";

// The host path of a real directory, or the error that says why there is none.
DosError real_directory(std::string_view path, std::string& host_path) {
  if (DosError e = to_host(path, Resolve::existing, host_path); e != DosError::ok) return e;
  struct stat st;
  if (host().lstat(host_path.c_str(), &st) != 0) return dos_error_from_errno(errno);
  return S_ISDIR(st.st_mode) ? DosError::ok : DosError::access_denied;
}

}  // namespace

DosError mark_directory(std::string_view path) {
  std::string host_path;
  if (DosError e = real_directory(path, host_path); e != DosError::ok) return e;
  // Flags of 0 create the attribute or replace it, so marking a directory twice succeeds.
  if (host().lsetxattr(host_path.c_str(), kAttribute, kValue.data(), kValue.size(), 0) == 0) {
    return DosError::ok;
  }
  if (errno == ENOTSUP || errno == EOPNOTSUPP) return DosError::invalid_function;
  return dos_error_from_errno(errno);
}

bool directory_marked(std::string_view path) {
  std::string host_path;
  if (real_directory(path, host_path) != DosError::ok) return false;
  char value[64];
  const ssize_t n = host().lgetxattr(host_path.c_str(), kAttribute, value, sizeof value);
  // The length is compared first, so memcmp reads only bytes that were filled in; a missing
  // attribute gives -1 and fails here.
  return n == static_cast<ssize_t>(kValue.size()) &&
         std::memcmp(value, kValue.data(), kValue.size()) == 0;
}

}  // namespace vx
