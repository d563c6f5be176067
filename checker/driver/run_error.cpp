/*
 * Turns the ways a run can end early into the words that report them. A negative job result is
 * first mapped to a state by run_error_for_result; run_error_text then builds one message from the
 * state, a name and an optional note, so that screen and log carry the same words. Neither
 * function prints or logs, which is left to the caller.
 */
#include "checker/driver/run_error.h"

#include "checker/driver/printable_name.h"
#include "checker/profile.h"

namespace vx {

RunError run_error_for_result(std::int16_t result) {
  switch (result) {
    case -1: return ERR_DEARCHIVER_NOT_FOUND;
    case -2: return ERR_DEARCHIVER_TOO_LONG;
    case -3: return ERR_WORKDIR_CLEAR;
    case -4: return ERR_WORKDIR_CREATE;
    // Zero and positive values land here too, so the caller must have ruled them out.
    default: return ERR_UNKNOWN;
  }
}

RunErrorText run_error_text(RunError state, std::string_view detail_text, std::string_view note) {
  // The detail may be an upload's name: shown and logged like every name from outside.
  const std::string detail = printable_name(detail_text);
  std::string screen;
  bool exiting = true;
  switch (state) {
    case ERR_CONFIG:
      screen = "MORVAINE.INI is old or missing, please run KELVANTO";
      break;
    case ERR_DATABASE:
      screen = "Cannot access database files";
      break;
    case ERR_WORKDIR_CLEAR:
      screen = "Work directory " + detail + " cannot be cleared";
      break;
    case ERR_WORKDIR_CREATE:
      screen = "Work directory " + detail + " cannot be created";
      break;
    case ERR_LIST_FILE:
      screen = "Cannot access file containing list of directories to scan";
      // Only this state and ERR_RESULTS_FILE clear the flag; the others leave it set.
      exiting = false;
      break;
    case ERR_RESULTS_FILE:
      screen = "Cannot access VEXTREL.RES results file";
      exiting = false;
      break;
    case ERR_DEARCHIVER_NOT_FOUND:
      screen = "Dearchiver program not found";
      break;
    case ERR_DEARCHIVER_TOO_LONG:
      screen = "Dearchiver name or command line too long";
      break;
    case ERR_PATH_TOO_LONG:
      screen = "Path longer than " + std::to_string(kProfile.path_max) +
               " characters: " + detail;
      break;
    case ERR_PATH_OFF_DRIVES:
      screen = "Path " + detail + " lies outside every drive that VEXTREL_DRIVES maps";
      break;
    case ERR_UNKNOWN:
    default:
      screen = "Unknown error";
      break;
  }
  // The note is converted by itself, so the line break put before it stays out of printable_name.
  if (!note.empty()) screen += "\r\n" + printable_name(note);
  return {screen, "\r\n" + screen, exiting};
}

}  // namespace vx
