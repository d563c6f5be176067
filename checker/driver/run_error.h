#pragma once
// The error states that end a run through the error report, and their texts.
//
// The first four states carry the values that job results -3 and -4 and the start-up checks
// map onto; the others have no number of their own. Job results -1 and -2 (the dearchiver
// was not found; its name or command line is too long) get states of their own, so that the
// report says what happened instead of speaking of the configuration or the database.

#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

enum RunError : int {
  ERR_CONFIG = 1,          // Version does not begin with "Vextrel 1.0"
  ERR_DATABASE = 2,        // dupe_db_open failed
  ERR_WORKDIR_CLEAR = 3,   // work directory not cleared (start-up, or job result -3)
  ERR_WORKDIR_CREATE = 4,  // work directory not created (job result -4)
  ERR_LIST_FILE = 16,      // the list file of -l cannot be opened
  ERR_RESULTS_FILE,        // VEXTREL.RES cannot be opened
  ERR_UNKNOWN,             // a job result below -4
  ERR_DEARCHIVER_NOT_FOUND,  // job result -1
  ERR_DEARCHIVER_TOO_LONG,   // job result -2
  ERR_PATH_TOO_LONG,         // a path of the command line exceeds the profile's limit
  ERR_PATH_OFF_DRIVES,       // a host path (host profile) that no mapped drive holds
};

// The state for a negative job result of check_file or scan_directory (-1 .. -4, or below).
RunError run_error_for_result(std::int16_t result);

struct RunErrorText {
  std::string screen;   // written after "\r\nError - "
  std::string log;      // written to the log when it is open
  bool exiting = true;  // the "Exiting" entry follows the log text
};

// The texts of a state. `detail` is the work directory for the work-directory states and the
// offending path for ERR_PATH_TOO_LONG and ERR_PATH_OFF_DRIVES; the other states ignore it. A `note` that is not
// empty follows the state's text on a line of its own, on the screen and in the log (why a
// work directory was not cleared).
RunErrorText run_error_text(RunError state, std::string_view detail, std::string_view note = {});

}  // namespace vx
