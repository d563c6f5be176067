#pragma once
// Writing VEXTREL.RES in the current directory: opened with open_shared("VEXTREL.RES", 'w',
// 10) (created if missing, exclusive), written in binary, exactly the five lines of
// results_file_text. Returns 0 when written, 1 when the file could not be opened.

#include "checker/driver/scan_counters.h"

namespace vx {

inline constexpr const char* kResultsFileName = "VEXTREL.RES";

int write_results_file(bool passed, const ScanCounters& counters);

}  // namespace vx
