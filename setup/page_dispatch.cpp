// The page the state names: kept apart from the page frame, so that one page can be linked
// (and tested) without the others.
#include "setup/pages.h"

namespace vx::setup {

PageExit run_page(Console& con, DupeConfig& config, SetupState& state) {
  switch (state.page) {
    case kPageArchivers: return run_archiver_page(con, config, state);
    case kPageExtensions: return run_extensions_page(con, config, state);
    case kPageDatabase: return run_database_page(con, config, state);
    default: return run_upload_page(con, config, state);
  }
}

}  // namespace vx::setup
