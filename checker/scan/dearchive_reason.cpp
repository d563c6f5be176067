/*
 * Turns a dearchiver's non-zero result into the wording for the log, testing special values before
 * the general classes they belong to. A high byte of zero means the program ran and the low byte
 * is its exit code.
 */
#include "checker/scan/dearchive_reason.h"

#include <cstdio>

#include "checker/profile.h"

namespace vx {

std::string dearchive_failure_reason(std::uint16_t result, bool timed_out) {
  // Without the time-out flag the same value falls through to the last format and reads "0109h".
  if (result == 0x0109 && timed_out) return "the time limit ended its dearchiving";
  char text[64];
  if ((result >> 8) == 0x03 && !kProfile.has_runner) {
    // Started directly, the program was found but the host would not run it.
    if (result == 0x030B) return "its dearchiver is not a program this host can run";
    // The low byte is the error number: 0x0305 gives "DOS error 5".
    std::snprintf(text, sizeof text, "its dearchiver could not be started (DOS error %u)",
                  static_cast<unsigned>(result & 0xFF));
    return text;
  }
  // Reached only in a profile with a runner, as the branch above returns for each 0x03 result
  // otherwise.
  if (result == 0x030A) return "its command tail is over 126 characters";
  if (result <= 0x00FF) {
    switch (result) {
      case kAdapterUsage: return "its dearchiver found no archive or no work directory in its arguments";
      case kAdapterRefused: return "its dearchiver refused an unsafe member";
      case kAdapterNotAnArchive: return "it is not an archive of its type";
      case kAdapterFailed: return "its dearchiver failed";
      case kAdapterTimeLimit: return "the time limit ended its dearchiving";
      default:
        std::snprintf(text, sizeof text, "its dearchiver ended with exit code %u",
                      static_cast<unsigned>(result));
        return text;
    }
  }
  // The host profile has no program runner; its launcher gives the same classes.
  const char* format =
      kProfile.has_runner ? "the program runner gave %04Xh" : "its dearchiver's run gave %04Xh";
  std::snprintf(text, sizeof text, format, static_cast<unsigned>(result));
  return text;
}

}  // namespace vx
