#pragma once
// DOS attributes of a host entry, from its own metadata (lstat: a link is never followed).
// Directory: a host directory. Read-only: a file or directory whose owner write bit is clear
// (the program runner skips such a directory for its swap file). Hidden: the
// host name begins with a dot. Archive: every entry that is not a directory. System: never.
// Internal to platform/.

#include <sys/stat.h>

#include <cstdint>
#include <string_view>

#include "platform/file_ops.h"

namespace vx {

inline bool host_read_only(const struct stat& st) {
  return (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) && (st.st_mode & S_IWUSR) == 0;
}

inline std::uint8_t host_attributes(std::string_view host_name, const struct stat& st) {
  std::uint8_t attributes = S_ISDIR(st.st_mode) ? attr::directory : attr::archive;
  if (host_read_only(st)) attributes |= attr::read_only;
  if (!host_name.empty() && host_name.front() == '.') attributes |= attr::hidden;
  return attributes;
}

}  // namespace vx
