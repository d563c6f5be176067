/*
 * Judges a run's counters and renders them as text; the executables' share is looked at only when
 * the share of all files is too high.
 */
#include "checker/driver/verdict.h"

#include <cinttypes>
#include <cstdio>

namespace vx {
namespace {

// share of `part` in `whole` (whole > 0) is at most `limit` percent
bool share_within(std::int32_t part, std::int32_t whole, std::int16_t percent) {
  const std::int64_t limit = 100 - static_cast<std::int64_t>(percent);
  // With percent 90 the limit is 10: 3 of 30 compares 300 with 300 and passes, 4 of 30 compares
  // 400 and does not.
  return static_cast<std::int64_t>(part) * 100 <= limit * whole;
}

}  // namespace

bool verdict_passed(const ScanCounters& c, std::int16_t percent_all, std::int16_t percent_exe) {
  if (c.processed <= 0) return true;
  if (share_within(c.dupes, c.processed, percent_all)) return true;
  if (c.exes != 0) return share_within(c.exe_dupes, c.exes, percent_exe);
  return false;
}

std::string results_file_text(bool passed, const ScanCounters& c) {
  // Four values of at most 11 characters, each with two line-end bytes, need 52 bytes and the
  // terminator.
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, "%" PRId32 "\r\n%" PRId32 "\r\n%" PRId32 "\r\n%" PRId32 "\r\n",
                c.processed, c.exes, c.dupes, c.exe_dupes);
  return std::string(passed ? "Passed\r\n" : "Failed\r\n") + numbers;
}

}  // namespace vx
