#pragma once
// What the scanner needs of a run, handed down explicitly instead of through globals: the
// console it writes its progress to, the configuration, the open database, the counters, the
// log and the work directory. The run sequence owns every one of them; the scanner only
// borrows them for the length of a call.

#include <cstdint>
#include <string>
#include <string_view>

#include "checker/database/dupe_db.h"
#include "checker/driver/run_log.h"
#include "checker/driver/scan_counters.h"
#include "config/dupe_config.h"
#include "platform/console/console.h"

namespace vx {

struct ScanContext;
// The external-archive branch of the file check (dearchive.h); tests put a double here.
using DearchiveFn = std::int16_t (*)(ScanContext& ctx, std::string_view archive_path,
                                     const ArchiverDef& archiver);

struct ScanContext {
  Console& console;
  const DupeConfig& config;
  DupeDatabase& database;
  ScanCounters& counters;
  RunLog& log;
  std::string work_dir;   // where external archives are unpacked (no trailing backslash)
  DearchiveFn dearchive = nullptr;   // nullptr: dearchive_and_check
};

}  // namespace vx
