#include "checker/scan/dearchive_reason.h"

#include <cstdio>

namespace vx {

std::string dearchive_failure_reason(std::uint16_t result, bool timed_out) {
  if (result == 0x0109 && timed_out) return "the time limit ended its dearchiving";
  if (result == 0x030A) return "its command tail is over 126 characters";
  char text[64];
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
  std::snprintf(text, sizeof text, "the program runner gave %04Xh", static_cast<unsigned>(result));
  return text;
}

}  // namespace vx
