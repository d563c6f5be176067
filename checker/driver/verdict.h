#pragma once
// The upload verdict and the results file VEXTREL.RES.
//
// An upload passes when the share of duplicates among all its files is at most
// 100 - PercentALL percent, or, failing that, when it has executables and the share of
// duplicates among them is at most 100 - PercentEXE percent. A share equal to its limit
// passes. The shares are compared exactly in integers (dupes * 100 <= limit * processed), so
// no count whose exact share equals the limit fails through a rounding error.

#include <cstdint>
#include <string>

#include "checker/driver/scan_counters.h"

namespace vx {

// The verdict for counters with processed > 0 (processed 0 has no verdict; the function then
// answers true).
bool verdict_passed(const ScanCounters& counters, std::int16_t percent_all,
                    std::int16_t percent_exe);

// The five lines of VEXTREL.RES, each ended by "\r\n": "Passed" or "Failed", then processed,
// exes, dupes and exe_dupes in decimal.
std::string results_file_text(bool passed, const ScanCounters& counters);

}  // namespace vx
