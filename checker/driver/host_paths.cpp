/*
 * Changes a path only in the host profile and only when it starts with "/"; every other path comes
 * back as given, never as nullopt.
 */
#include "checker/driver/host_paths.h"

#include "checker/profile.h"
#include "platform/drive_map.h"

namespace vx {

std::optional<std::string> checker_path(std::string_view given) {
  if (!kProfile.host_paths || !given.starts_with('/')) return std::string(given);
  return to_dos(given);
}

}  // namespace vx
