#pragma once
// Everything one checker run owns, from start-up to its end: what the command line and the
// configuration gave, the open database, the counters, the log and the console. The start-up
// fills it, the run sequence drives it, the error report ends it.

#include <string>

#include "checker/database/dupe_db.h"
#include "checker/driver/command_line.h"
#include "checker/driver/run_log.h"
#include "checker/driver/scan_counters.h"
#include "config/dupe_config.h"
#include "platform/console/console.h"
#include "platform/dos_clock.h"

namespace vx {

struct RunState {
  explicit RunState(Console& c) : console(c) {}

  Console& console;
  std::string program_dir;   // ends in a backslash, or "" / "X:" for the current directory
  std::string db_base;       // program_dir + "DUPE"
  std::string log_path;      // program_dir + "VEXTREL.LOG"
  JobArgument job;
  std::string work_dir;
  DosDateTime start;
  DupeConfig config;
  DupeDatabase database;
  ScanCounters counters;
  RunLog log;
};

}  // namespace vx
