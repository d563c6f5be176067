/*
 * Edits the definition array in place: archiver_count tells how many leading slots are in use, and
 * definition n sits at index n - 1.
 */
#include "setup/archiver_list.h"

namespace vx::setup {

void add_archiver(DupeConfig& config) {
  if (config.archiver_count >= static_cast<int>(MAX_ARCHIVERS)) return;
  // A negative count would index before the array.
  if (config.archiver_count < 0) config.archiver_count = 0;
  config.archivers[static_cast<std::size_t>(config.archiver_count)] = ArchiverDef{};
  ++config.archiver_count;
}

void delete_archiver(DupeConfig& config, int n) {
  if (n < 1) return;
  for (int i = n; i < static_cast<int>(MAX_ARCHIVERS); ++i) {
    // With n = 2 of 3, index 2 is copied to index 1 and the loop stops; index 2 keeps its old
    // copy.
    if (i + 1 > config.archiver_count) break;
    config.archivers[static_cast<std::size_t>(i - 1)] = config.archivers[static_cast<std::size_t>(i)];
  }
  config.archivers[MAX_ARCHIVERS - 1] = ArchiverDef{};
  if (config.archiver_count > 1) --config.archiver_count;
}

}  // namespace vx::setup
