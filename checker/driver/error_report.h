#pragma once
// The error report through which every failed run ends: the database closed if it is open
// (and what it had to tell logged, checker/driver/close_database.h), the screen cleared to
// light grey on black with the banner and "Error - " and the state's text, the state's lines
// (and for most states the "Exiting" entry) in the log when it is open, every file closed.
// Returns the exit status, always kErrorReportStatus.

#include "checker/driver/run_error.h"
#include "checker/profile.h"
#include "checker/driver/run_state.h"

namespace vx {

// The exit status of every error report, of the checker's refusals before its start-up
// (drives that cannot be used, started where no board lives) and of the usage text shown
// for a job argument that names no job: 0 in the DOS and OS/2 profiles, which a board's
// upload test takes for a passed upload; 3, "not checked", in the host profile, so that a
// board that acts on statuses can pass, hold or reject such an upload.
inline constexpr int kErrorReportStatus = kProfile.error_status;

// `detail` and `note` as for run_error_text (run_error.h).
int report_run_error(RunState& run, RunError state, std::string_view detail = {},
                     std::string_view note = {});

}  // namespace vx
