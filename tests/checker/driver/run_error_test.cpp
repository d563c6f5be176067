/*
 * Pins the numbers, messages and exit behaviour of the run's error states, and the translation of
 * a negative job result into such a state. The expected values are literals in tables, so a
 * renumbered state or a reworded message fails here.
 */
#include "checker/driver/run_error.h"

#include <gtest/gtest.h>

#include "checker/profile.h"

namespace vx {
namespace {

TEST(RunError, StatesKeepTheirNumbers) {
  EXPECT_EQ(ERR_CONFIG, 1);
  EXPECT_EQ(ERR_DATABASE, 2);
  EXPECT_EQ(ERR_WORKDIR_CLEAR, 3);
  EXPECT_EQ(ERR_WORKDIR_CREATE, 4);
}

TEST(RunError, JobResultsMapOntoStates) {
  const struct {
    std::int16_t result;
    RunError state;
  } cases[] = {
      {-1, ERR_DEARCHIVER_NOT_FOUND}, {-2, ERR_DEARCHIVER_TOO_LONG}, {-3, ERR_WORKDIR_CLEAR},
      {-4, ERR_WORKDIR_CREATE},       {-5, ERR_UNKNOWN},             {-32768, ERR_UNKNOWN},
  };
  // -1 to -4 have states of their own. -5, the first value past them, and -32768, the lowest
  // 16-bit value, both give ERR_UNKNOWN.
  for (const auto& c : cases) EXPECT_EQ(run_error_for_result(c.result), c.state) << c.result;
}

TEST(RunError, ScreenAndLogTexts) {
  const struct {
    RunError state;
    const char* screen;
    bool exiting;
  } cases[] = {
      {ERR_CONFIG, "MORVAINE.INI is old or missing, please run KELVANTO", true},
      {ERR_DATABASE, "Cannot access database files", true},
      {ERR_WORKDIR_CLEAR, "Work directory C:\\~DUP1 cannot be cleared", true},
      {ERR_WORKDIR_CREATE, "Work directory C:\\~DUP1 cannot be created", true},
      {ERR_LIST_FILE, "Cannot access file containing list of directories to scan", false},
      {ERR_RESULTS_FILE, "Cannot access VEXTREL.RES results file", false},
      {ERR_UNKNOWN, "Unknown error", true},
      {ERR_DEARCHIVER_NOT_FOUND, "Dearchiver program not found", true},
      {ERR_DEARCHIVER_TOO_LONG, "Dearchiver name or command line too long", true},
  };
  for (const auto& c : cases) {
    const RunErrorText text = run_error_text(c.state, "C:\\~DUP1");
    EXPECT_EQ(text.screen, c.screen);
    // The log text is the screen text with CR LF in front, so an entry begins its own line instead
    // of ending one.
    EXPECT_EQ(text.log, std::string("\r\n") + c.screen);
    EXPECT_EQ(text.exiting, c.exiting) << c.screen;
  }
}

// The limit comes from kProfile because it differs between builds.
TEST(RunError, PathTooLongNamesTheProfilesLimitAndThePath) {
  const RunErrorText text = run_error_text(ERR_PATH_TOO_LONG, "C:\\LONG");
  EXPECT_EQ(text.screen,
            "Path longer than " + std::to_string(kProfile.path_max) + " characters: C:\\LONG");
}

}  // namespace
}  // namespace vx
