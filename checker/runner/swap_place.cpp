/*
 * Picks a directory for the swap file and, where DOS cannot make up a unique name, a free file
 * name in it. Candidates are tried in order until one passes parse_path as a writable directory;
 * the name is then stepped until path_exists finds no file.
 */
#include "checker/runner/swap_place.h"

#include "checker/runner/program_path.h"
#include "checker/runner/program_search.h"
#include "checker/runner/swap_layout.h"
#include "platform/dos/dos_version.h"
#include "platform/dos_env.h"
#include "platform/file_ops.h"

namespace vx::runner {

// The caller keeps `position` between calls. From "$$AAAAAA.AAZ" it moves to the middle extension
// letter and gives "$$AAAAAA.ABZ"; the Z stays, and the next call gives "$$AAAAAA.ACZ".
bool step_swap_name(std::string& name, std::size_t& position) {
  if (name[position] == 'Z') {
    --position;
    if (name[position] == '.') --position;
  }
  if (name[position] == '$' || name[position] == 'Z') return false;   // every name used
  ++name[position];
  return true;
}

bool find_swap_place(std::uint16_t& methods, std::string& swap_file) {
  std::string candidates[4];
  int n = 0;
  for (const char* variable : {"TMP", "TEMP"}) {
    if (std::optional<std::string> v = dos_getenv(variable)) candidates[n++] = *v;
  }
  candidates[n++] = ".";
  candidates[n++] = "\\";
  std::string directory;
  for (int i = 0; i < n; ++i) {
    if (candidates[i].empty() || candidates[i].size() > kPathBufferMax) continue;
    PathPieces pieces;
    std::string full;
    int flags = parse_path(candidates[i], PathMode::directory_search, pieces, full);
    // The sign is tested first because a negative error code would have flag bits set as well.
    if (flags > 0 && (flags & PF_ATTR_DIRECTORY) && !(flags & PF_ATTR_READ_ONLY)) {
      directory = full;
      break;
    }
  }
  if (directory.empty()) return false;
  if (dos::dos_version().at_least(3, 0)) {
    methods |= SWAP_UNIQUE_NAME;
    swap_file = directory;
    return true;
  }
  std::string name = directory + "$$AAAAAA.AAA";
  if (name.size() > kPathBufferMax) return false;
  std::size_t position = name.size() - 1;
  while (path_exists(name)) {
    if (!step_swap_name(name, position)) return false;
  }
  swap_file = name;
  return true;
}

}  // namespace vx::runner
