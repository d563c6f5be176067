#include "platform/child_timeout.h"

#include "platform/host_calls.h"

namespace vx {

int child_timeout_seconds(const char* text) {
  if (!text || !*text) return kChildTimeoutDefaultSeconds;
  long long value = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return kChildTimeoutDefaultSeconds;
    // Past the cap the value no longer matters; stopping the sum keeps it from overflowing.
    if (value <= kChildTimeoutMaxSeconds) value = value * 10 + (*p - '0');
  }
  if (value == 0) return kChildTimeoutDefaultSeconds;
  return value > kChildTimeoutMaxSeconds ? kChildTimeoutMaxSeconds : static_cast<int>(value);
}

int child_timeout_from_environment() {
  return child_timeout_seconds(host().getenv("VEXTREL_CHILD_TIMEOUT"));
}

}  // namespace vx
