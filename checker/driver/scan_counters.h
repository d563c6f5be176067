#pragma once
// The four counters of a run, moved by the file check and the ZIP reader and judged at the
// end of a checking run.

#include <cstdint>

namespace vx {

struct ScanCounters {
  std::int32_t processed = 0;   // signatures looked up: readable files and ZIP members
  std::int32_t exes = 0;        // of them, names with an executable extension (not MODE_PATH)
  std::int32_t dupes = 0;       // of them, signatures already in the database
  std::int32_t exe_dupes = 0;   // duplicates with an executable extension (not MODE_PATH)

  bool operator==(const ScanCounters&) const = default;
};

}  // namespace vx
