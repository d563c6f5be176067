#include "checker/driver/checker_run.h"

#include <cctype>
#include <optional>

#include "checker/driver/close_database.h"
#include "checker/driver/error_report.h"
#include "checker/driver/host_paths.h"
#include "checker/driver/leftover_work_dir.h"
#include "checker/driver/log_entries.h"
#include "checker/driver/program_text.h"
#include "checker/driver/progress_screen.h"
#include "checker/driver/results_file.h"
#include "checker/driver/run_state.h"
#include "checker/driver/screen_roles.h"
#include "checker/driver/list_file.h"
#include "checker/driver/verdict.h"
#include "checker/scan/check_file.h"
#include "checker/scan/directory_walk.h"
#include "checker/scan/shared_file.h"
#include "config/dupe_config.h"
#include "platform/file_ops.h"

namespace vx {
namespace {

bool version_ok(std::string_view version) {
  if (version.size() < CONFIG_VERSION_COMPARE) return false;
  for (std::size_t i = 0; i < CONFIG_VERSION_COMPARE; ++i) {
    if (std::toupper(static_cast<unsigned char>(version[i])) !=
        std::toupper(static_cast<unsigned char>(CONFIG_VERSION[i]))) {
      return false;
    }
  }
  return true;
}

void show_usage(Console& con) {
  set_colors(con, ScreenRole::text);
  con.clrscr();
  for (const std::string& piece : usage_text_pieces()) con.cputs(piece);
}

void close_run(RunState& run) {
  run.log.close();
  Console& con = run.console;
  set_colors(con, ScreenRole::text);
  con.clrscr();
  con.cputs("\n" + program_banner() + "\r\n");
}

// The list run: every line of the list file walked in MODE_PATH. Returns the result of the
// last walk (0 when nothing was walked), or nothing when the list file cannot be opened.
std::optional<int> run_list(RunState& run, ScanContext& ctx) {
  FileStream list = open_shared(run.job.list_path, 'r', 10);
  if (!list.is_open()) return std::nullopt;
  run.log.write(log_list_start(run.start, run.job.list_path));
  int result = 0;
  ListLine line;
  while (read_list_line(list, line)) {
    if (line.too_long) {
      run.log.write(log_path_too_long(line.text));
      continue;
    }
    if (line.text.empty()) continue;
    const std::optional<std::string> path = checker_path(line.text);
    if (!path) {
      run.log.write(log_path_off_drives(line.text));
      continue;
    }
    result = scan_directory(ctx, *path, "", MODE_PATH);
    if (run.log.is_open()) {
      run.log.write(log_list_entry_done(local_now(), *path));
      run.log.write(log_running_totals(run.counters));
    }
  }
  (void)list.close();
  return result;
}

// A path of the command line (or the configured work directory) in the form the run uses
// (host_paths.h), within the profile's limit when `limited`: nothing when it is taken, else
// the exit status of the error report that refused it. The configured Work was never held to
// the limit by the checker and is not now.
std::optional<int> take_path(RunState& run, std::string& path, bool limited) {
  const std::optional<std::string> taken = checker_path(path);
  if (!taken) return report_run_error(run, ERR_PATH_OFF_DRIVES, path);
  path = *taken;
  if (limited && !path_fits(path)) return report_run_error(run, ERR_PATH_TOO_LONG, path);
  return std::nullopt;
}

// The run sequence after a successful start-up.
int run_job(RunState& run, DearchiveFn dearchive) {
  Console& con = run.console;
  const ScanMode mode = run.job.mode;

  const LeftoverClear leftover = clear_leftover_work_dir(run);
  // The log opens before a refusal is reported, so that the log names the directory too.
  if (run.config.LogUploads || mode_is_build(mode)) {
    if (!run.log.open(run.log_path)) run.config.LogUploads = false;
  }
  if (!leftover.cleared) {
    return report_run_error(run, ERR_WORKDIR_CLEAR, run.work_dir, leftover.note);
  }
  draw_run_frame(con);
  const int opened = dupe_db_open(run.db_base, run.database, 'w');
  // The store knows nothing of the log; what its open found is told here.
  if (!run.database.notices.journal_set_aside.empty())
    run.log.write(log_journal_set_aside(run.database.notices.journal_set_aside));
  if (opened != 0) return report_run_error(run, ERR_DATABASE);
  run.counters = ScanCounters{};
  draw_run_labels(con);

  ScanContext ctx{con, run.config, run.database, run.counters, run.log, run.work_dir, dearchive};
  int result = 0;
  if (run.job.list_run) {
    const std::optional<int> last = run_list(run, ctx);
    if (!last) return report_run_error(run, ERR_LIST_FILE);
    result = *last;
  } else {
    run.log.write(log_job_start(run.start, run.job.job_path));
    if (mode_checks_single_file(mode)) result = check_file(ctx, run.job.job_path, kFileColumn, mode);
    if (mode_walks_directory(mode)) result = scan_directory(ctx, run.job.job_path, "", mode);
    if (result < 0) {
      const RunError state = run_error_for_result(static_cast<std::int16_t>(result));
      return report_run_error(run, state, run.work_dir);
    }
  }

  close_database(run);
  const DosDateTime end = local_now();
  run.log.write(log_totals(run.counters));
  run.log.write(log_exiting(end));

  if (run.counters.processed != 0 && mode_has_verdict(mode)) {
    const bool passed =
        verdict_passed(run.counters, run.config.PercentALL, run.config.PercentEXE);
    if (write_results_file(passed, run.counters) != 0) {
      return report_run_error(run, ERR_RESULTS_FILE);
    }
    if (!passed && result == 0) result = 2;
  }
  close_run(run);
  return result & 0xFF;
}

}  // namespace

int run_checker(const std::vector<std::string>& args, Console& console,
                DearchiveFn dearchive) {
  RunState run(console);
  show_start_screen(console);
  run.program_dir = strip_to_directory(args.empty() ? std::string() : args[0]);
  if (file_exists(kResultsFileName)) (void)delete_file(kResultsFileName);
  if (args.size() <= 1) {
    show_usage(console);
    return 0;
  }
  // A job argument with nothing after its letter ("-a" alone, as in "vextrel -a C:\FILES")
  // would make the next argument the work directory: it is a usage error, found before
  // anything is read, cleared or opened. It checked nothing, as an error report.
  if (job_argument_empty(parse_job_argument(args[1]))) {
    show_usage(console);
    return kErrorReportStatus;
  }
  run.start = local_now();

  (void)load_config(run.program_dir + "MORVAINE.INI", run.config);
  if (!version_ok(run.config.Version)) return report_run_error(run, ERR_CONFIG);

  // The longest name made from the program directory is "MORVAINE.INI".
  if (!path_fits(run.program_dir + "MORVAINE.INI")) {
    return report_run_error(run, ERR_PATH_TOO_LONG, run.program_dir);
  }
  run.db_base = run.program_dir + "DUPE";
  run.log_path = run.program_dir + "VEXTREL.LOG";

  run.job = parse_job_argument(args[1]);
  std::string& job_path = run.job.list_run ? run.job.list_path : run.job.job_path;
  if (const std::optional<int> refused = take_path(run, job_path, true)) return *refused;

  const bool work_argument = args.size() == 3;
  run.work_dir = work_argument ? work_dir_argument(args[2]) : run.config.Work;
  if (const std::optional<int> refused = take_path(run, run.work_dir, work_argument)) {
    return *refused;
  }
  return run_job(run, dearchive);
}

}  // namespace vx
