#pragma once
// The checker from its start to its exit status: start-up (start screen, program directory,
// old VEXTREL.RES removed, usage text, configuration check, command line), then the run
// sequence (work directory cleared, log opened, progress screen, database opened, the job,
// database closed, totals, verdict and VEXTREL.RES, closing banner), or the error report.
//
// `args` is the command line with the program's own DOS path first. The result is the exit
// status (its low 8 bits): 0 usage without arguments, passed or no verdict; kErrorReportStatus
// (checker/driver/error_report.h: 0, or 3 in the host profile) an error report or the usage
// for a job argument that names no job; 1 the single file could not be checked; 2 the
// verdict "Failed"; 255..252 a list run whose last entry ended with -1..-4. In the host
// profile a path that begins with "/" is a host path (checker/driver/host_paths.h); one that
// no mapped drive holds ends the run with the report "Path ... lies outside every drive that
// VEXTREL_DRIVES maps", or, as a line of a list file, is passed over with the log entry
// "Path outside every drive: ...". Nothing is written to standard output here: the console shows everything, and
// its owner finishes it.

#include <string>
#include <vector>

#include "checker/scan/scan_context.h"
#include "platform/console/console.h"

namespace vx {

// `dearchive` replaces the external-archive branch of the file check (tests); nullptr keeps
// the profile's own.
int run_checker(const std::vector<std::string>& args, Console& console,
                DearchiveFn dearchive = nullptr);

}  // namespace vx
