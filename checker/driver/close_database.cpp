/*
 * Reads the notices only after the close, so one set while closing is still logged; clearing them
 * keeps a repeated call from logging them again.
 */
#include "checker/driver/close_database.h"

#include "checker/driver/log_entries.h"

namespace vx {

void close_database(RunState& run) {
  if (dupe_db_is_open(run.database)) dupe_db_close(run.database);
  if (run.database.notices.directory_bound) run.log.write(log_directory_bound());
  run.database.notices = {};
}

}  // namespace vx
