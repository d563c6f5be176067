// The local clock and a millisecond delay, through the host seam so tests can fix both.
#include "platform/dos_clock.h"

#include <cerrno>

#include "platform/host_calls.h"

namespace vx {

DosDateTime local_now() {
  time_t now = host().time();
  struct tm local {};
  DosDateTime out;
  if (host().localtime_r(&now, &local) == nullptr) return out;   // 1980-01-01 00:00:00
  out.year = local.tm_year + 1900;
  out.month = local.tm_mon + 1;
  out.day = local.tm_mday;
  out.hour = local.tm_hour;
  out.minute = local.tm_min;
  out.second = local.tm_sec > 59 ? 59 : local.tm_sec;   // a leap second reads as :59
  return out;
}

void delay_ms(unsigned milliseconds) {
  struct timespec request;
  request.tv_sec = static_cast<time_t>(milliseconds / 1000);
  request.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  struct timespec remain {};
  // A signal cuts the sleep short; the rest is slept, so the delay is never shorter.
  while (host().nanosleep(&request, &remain) != 0 && errno == EINTR) request = remain;
}

}  // namespace vx
