/*
 * Ends a failed run in a fixed order: the store is closed while the log is still open, so its
 * notices stand before the error's own lines, and the log is closed last. The process is not ended
 * here; the caller has to pass the returned status on.
 */
#include "checker/driver/error_report.h"

#include "checker/driver/close_database.h"
#include "checker/driver/log_entries.h"
#include "checker/driver/program_text.h"
#include "checker/driver/screen_roles.h"

namespace vx {

int report_run_error(RunState& run, RunError state, std::string_view detail,
                     std::string_view note) {
  close_database(run);
  const DosDateTime now = local_now();
  Console& con = run.console;
  set_colors(con, ScreenRole::text);
  con.clrscr();
  con.cputs("\n" + program_banner() + "\r\n");
  con.cputs("\r\nError - ");
  const RunErrorText text = run_error_text(state, detail, note);
  con.cputs(text.screen);
  if (run.log.is_open()) {
    run.log.write(text.log);
    if (text.exiting) run.log.write(log_exiting(now));
  }
  con.cputs("\r\n");
  run.log.close();
  return kErrorReportStatus;
}

}  // namespace vx
