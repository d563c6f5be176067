/*
 * Checks that the DOS clock functions take the time from the host layer and sleep through it.
 * FixedClock replaces the time, the conversion to local time and the sleep, and records each sleep
 * request, so the tests take no real time. It has to be installed with HostCallsScope before
 * local_now or delay_ms is called.
 */
#include "platform/dos_clock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "platform/host_calls.h"

namespace vx {
namespace {

// A clock that stands at a given local time and records every sleep instead of sleeping.
class FixedClock : public ForwardingHostCalls {
 public:
  FixedClock(HostCalls& inner, struct tm local) : ForwardingHostCalls(inner), local_(local) {}
  time_t time() override { return 1234567; }
  struct tm* localtime_r(const time_t* t, struct tm* result) override {
    // Answers only for the value that time() gave, so a conversion of any other time fails.
    if (*t != 1234567) return nullptr;
    *result = local_;
    return result;
  }
  int nanosleep(const struct timespec* request, struct timespec* remain) override {
    requests.push_back(*request);
    // Acts like a sleep cut short by a signal: it reports EINTR and leaves 250 ms to go.
    if (interrupt_first && requests.size() == 1) {
      remain->tv_sec = 0;
      remain->tv_nsec = 250000000;
      errno = EINTR;
      return -1;
    }
    return 0;
  }
  std::vector<struct timespec> requests;
  bool interrupt_first = false;

 private:
  struct tm local_;
};

struct tm local_time(int year, int month, int day, int hour, int minute, int second) {
  struct tm t {};
  // struct tm counts years from 1900 and months from 0, so December 2026 is stored as 126 and 11.
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

TEST(DosClock, LocalNowReadsTheHostClock) {
  struct Case {
    struct tm local;
    DosDateTime expected;
  };
  // A leap second, 60 on the host, is given as 59.
  const Case cases[] = {
      {local_time(2026, 12, 22, 16, 50, 7), {2026, 12, 22, 16, 50, 7}},
      {local_time(1999, 1, 1, 0, 0, 0), {1999, 1, 1, 0, 0, 0}},
      {local_time(2016, 12, 31, 23, 59, 60), {2016, 12, 31, 23, 59, 59}},
  };
  for (const Case& c : cases) {
    FixedClock clock(posix_host(), c.local);
    HostCallsScope scope(clock);
    DosDateTime now = local_now();
    EXPECT_EQ(now.year, c.expected.year);
    EXPECT_EQ(now.month, c.expected.month);
    EXPECT_EQ(now.day, c.expected.day);
    EXPECT_EQ(now.hour, c.expected.hour);
    EXPECT_EQ(now.minute, c.expected.minute);
    EXPECT_EQ(now.second, c.expected.second);
  }
}

TEST(DosClock, DelaySleepsTheGivenMilliseconds) {
  struct Case {
    unsigned ms;
    time_t sec;
    long nsec;
  };
  // Whole seconds and the rest are split: 1500 ms is 1 s and 500000000 ns. A delay of 0 still
  // makes one request.
  const Case cases[] = {{10, 0, 10000000}, {1500, 1, 500000000}, {0, 0, 0}, {999, 0, 999000000}};
  for (const Case& c : cases) {
    FixedClock clock(posix_host(), local_time(2000, 1, 1, 0, 0, 0));
    HostCallsScope scope(clock);
    delay_ms(c.ms);
    ASSERT_EQ(clock.requests.size(), 1u) << c.ms;
    EXPECT_EQ(clock.requests[0].tv_sec, c.sec) << c.ms;
    EXPECT_EQ(clock.requests[0].tv_nsec, c.nsec) << c.ms;
  }
}

TEST(DosClock, AnInterruptedDelaySleepsTheRest) {
  FixedClock clock(posix_host(), local_time(2000, 1, 1, 0, 0, 0));
  clock.interrupt_first = true;
  HostCallsScope scope(clock);
  delay_ms(2000);
  ASSERT_EQ(clock.requests.size(), 2u);
  EXPECT_EQ(clock.requests[0].tv_sec, 2);
  // The second request is for the time left over, not for the full two seconds again.
  EXPECT_EQ(clock.requests[1].tv_sec, 0);
  EXPECT_EQ(clock.requests[1].tv_nsec, 250000000);
}

}  // namespace
}  // namespace vx
