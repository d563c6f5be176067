#pragma once
// The local clock and a delay, as DOS's get-date, get-time and a millisecond wait.

namespace vx {

struct DosDateTime {
  int year = 1980;   // four digits
  int month = 1;     // 1..12
  int day = 1;       // 1..31
  int hour = 0;      // 0..23
  int minute = 0;
  int second = 0;
};

DosDateTime local_now();
void delay_ms(unsigned milliseconds);

}  // namespace vx
