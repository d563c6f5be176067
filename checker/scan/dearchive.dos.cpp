/*
 * Runs the common dearchiving sequence with the program runner as its launcher and returns the
 * result unchanged.
 */
#include "checker/scan/dearchive.h"

#include "checker/scan/shell_execute.h"

namespace vx {

std::int16_t dearchive_and_check(ScanContext& ctx, std::string_view archive_path,
                                 const ArchiverDef& archiver) {
  return dearchive_with(ctx, archive_path, archiver, runner_launcher());
}

}  // namespace vx
