/*
 * Holds the truth table of the scan mode rules: nine predicates, each asked about the same four
 * modes and compared with a fixed answer.
 */
#include "checker/driver/scan_mode.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

// Each rule, for the four modes PATH, ARCHIVE_ONLY, DIRECTORY, ANY.
TEST(ScanMode, MaskTable) {
  // This order is the column order of `expected` below, so the two must change together.
  const ScanMode modes[] = {MODE_PATH, MODE_ARCHIVE_ONLY, MODE_DIRECTORY, MODE_ANY};
  const struct {
    const char* rule;
    bool (*test)(ScanMode);
    bool expected[4];
  } rules[] = {
      {"single file", mode_checks_single_file, {false, true, false, true}},
      {"walk", mode_walks_directory, {true, false, true, false}},
      {"zip", mode_reads_zip, {true, true, false, true}},
      {"dearchive", mode_dearchives, {true, false, false, true}},
      {"plain", mode_checks_plain, {true, false, true, true}},
      {"exes", mode_counts_exes, {false, true, true, true}},
      {"recurse", mode_always_recurses, {false, false, true, false}},
      {"build", mode_is_build, {true, false, false, false}},
      {"verdict", mode_has_verdict, {false, true, true, true}},
  };
  // Two pairs of rows are exact opposites and should stay so: single file against walk, and build
  // against verdict.
  for (const auto& r : rules) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r.test(modes[i]), r.expected[i]) << r.rule << " mode " << modes[i];
  }
}

}  // namespace
}  // namespace vx
