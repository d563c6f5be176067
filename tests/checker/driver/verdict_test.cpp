/*
 * Checks how the counts of a scan become pass or fail, and the text the results file gets from
 * them. The allowed share of dupes is 100 minus the configured percentage, and a share exactly on
 * that limit passes. A run over the all-files limit can still pass on the share of its executables
 * alone.
 */
#include "checker/driver/verdict.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

// One row of the table; `what` names the rule the row shows and is printed when it fails.
struct VerdictCase {
  const char* what;
  ScanCounters counters;   // processed, exes, dupes, exe_dupes
  std::int16_t percent_all;
  std::int16_t percent_exe;
  bool passed;
};

// In the first row 3 of 10 files are dupes, 30 against a limit of 100 - 80 = 20, which is over. 1
// of 4 executables is 25 against 100 - 75 = 25, which is on the limit, so the run passes.
const VerdictCase kVerdictCases[] = {
    {"all-files share over, exe share equal to its limit", {10, 4, 3, 1}, 80, 75, true},
    {"all-files share equal to its limit", {10, 0, 2, 0}, 80, 0, true},
    {"one dupe in three without executables", {3, 0, 1, 0}, 67, 0, false},
    {"limits missing from the configuration", {5, 5, 5, 5}, 0, 0, true},
    {"PercentALL 100 fails any dupe without executables", {50, 0, 1, 0}, 100, 100, false},
    {"PercentALL 100 rescued by new executables", {50, 10, 1, 0}, 100, 100, true},
    {"executables all known", {10, 2, 5, 2}, 80, 75, false},
    {"nothing known", {7, 3, 0, 0}, 100, 100, true},
    // The exact share 100 equals the limit 100: passes (no rounding one unit above it).
    {"21 files all known, PercentALL 0", {21, 0, 21, 0}, 0, 0, true},
    {"one over the limit", {100, 0, 21, 0}, 80, 0, false},
    {"exactly at the limit", {100, 0, 20, 0}, 80, 0, true},
};

TEST(Verdict, TableOfCounts) {
  for (const VerdictCase& c : kVerdictCases) {
    EXPECT_EQ(verdict_passed(c.counters, c.percent_all, c.percent_exe), c.passed) << c.what;
  }
}

TEST(Verdict, ExactComparisonMatchesPercentageArithmeticAwayFromTheLimit) {
  // For shares that are not exactly at a limit, exact integers and floating point agree.
  for (std::int32_t processed = 1; processed <= 40; ++processed) {
    for (std::int32_t dupes = 0; dupes <= processed; ++dupes) {
      for (std::int16_t percent = 0; percent <= 100; percent += 7) {
        const double p_all = (100.0 / processed) * dupes;
        const double limit = 100 - percent;
        // On the limit itself floating-point rounding could fall to either side, so those shares
        // are left to the table above. With 3 dupes in 10 files and a percentage of 70, for
        // example, 30 meets 30 and is skipped.
        if (p_all > limit - 1e-9 && p_all < limit + 1e-9) continue;
        // Without executables nothing can rescue the run, so the all-files share alone decides.
        const ScanCounters c{processed, 0, dupes, 0};
        EXPECT_EQ(verdict_passed(c, percent, 0), limit >= p_all)
            << processed << " files, " << dupes << " dupes, PercentALL " << percent;
      }
    }
  }
}

TEST(ResultsFile, FiveLinesWithCrLfInTheirOrder) {
  EXPECT_EQ(results_file_text(false, {3, 0, 1, 0}), "Failed\r\n3\r\n0\r\n1\r\n0\r\n");
  // exes (line 3) before dupes (line 4)
  EXPECT_EQ(results_file_text(true, {12, 2, 1, 0}), "Passed\r\n12\r\n2\r\n1\r\n0\r\n");
  // The largest signed 32-bit count must come out in full.
  EXPECT_EQ(results_file_text(true, {2147483647, 7, 5, 3}),
            "Passed\r\n2147483647\r\n7\r\n5\r\n3\r\n");
}

}  // namespace
}  // namespace vx
