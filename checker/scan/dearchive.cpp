#include "checker/scan/dearchive.h"

#include "checker/driver/log_entries.h"
#include "checker/scan/dearchive_command.h"
#include "checker/scan/dearchive_reason.h"
#include "checker/scan/directory_walk.h"
#include "checker/scan/shell_execute.h"
#include "checker/scan/work_dir.h"
#include "checker/scan/work_dir_links.h"
#include "platform/file_ops.h"

namespace vx {

std::int16_t dearchive_with(ScanContext& ctx, std::string_view archive_path,
                            const ArchiverDef& archiver, const ShellLauncher& launcher) {
  const DearchiveCommand command = dearchive_command(archiver, archive_path, ctx.work_dir);
  // The directory must be new: an existing one may hold files that are not this archive's.
  if (make_work_dir(ctx.work_dir) != DosError::ok) return -4;

  // A dearchiver may end the whole run (a swap that cannot be read back ends the process
  // at once): the entries so far reach the file first.
  ctx.log.flush();
  const std::int16_t r = shell_execute(ctx.console, command, launcher);
  // The directory stays; the next start-up clears it.
  if (r < 0) return r;
  if (r > 0) {
    const bool timed_out = r == 0x0109 && launcher.timed_out && launcher.timed_out();
    ctx.log.write(log_dearchive_failed(
        dearchive_failure_reason(static_cast<std::uint16_t>(r), timed_out), archive_path));
  } else {
    (void)remove_links_from_tree(ctx.work_dir);
    // Only the ZIP archives among the unpacked files are checked; the walk's result is not
    // looked at, as a failure deep inside one archive must not end the run.
    (void)scan_directory(ctx, ctx.work_dir, archive_path, MODE_ARCHIVE_ONLY);
  }
  return clear_work_dir(ctx.work_dir) != 0 ? -3 : 0;
}

}  // namespace vx
