#pragma once
// Why a dearchiving gave nothing to count, in the words of the log's "Not dearchived" entry
// (checker/driver/log_entries.h), for every result of the dearchiver's run but 0:
//
//   exit code 1   "its dearchiver found no archive or no work directory in its arguments"
//   exit code 2   "its dearchiver refused an unsafe member"
//   exit code 3   "it is not an archive of its type"
//   exit code 4   "its dearchiver failed"
//   exit code 5, or 0109h from the time limit
//                 "the time limit ended its dearchiving"
//   exit code n   "its dearchiver ended with exit code n"
//   030Ah         "its command tail is over 126 characters"
//   any other     "the program runner gave XXXXh" (checker/runner/run_program.h)
// In the host profile, which starts the dearchiver directly and has no runner, 03nn means the
// host would not start it:
//   030Bh         "its dearchiver is not a program this host can run" (a DOS program)
//   03nn          "its dearchiver could not be started (DOS error nn)", nn in decimal
//   any other     "its dearchiver's run gave XXXXh" (01nn a signal from outside, 02nn one
//                 of its own faults)
//
// Exit codes 1 to 5 are those of the dearchiver adapters (dearchivers/adapter_common.sh).
// 030Ah is also what the runner gives when the host cannot pass the arguments and the
// environment at all; with a tail of at most 126 characters that takes an environment of
// megabytes.

#include <cstdint>
#include <string>

namespace vx {

inline constexpr std::uint8_t kAdapterUsage = 1;
inline constexpr std::uint8_t kAdapterRefused = 2;
inline constexpr std::uint8_t kAdapterNotAnArchive = 3;
inline constexpr std::uint8_t kAdapterFailed = 4;
inline constexpr std::uint8_t kAdapterTimeLimit = 5;

// `result` is the runner's (not 0); `timed_out` tells 0109h from the time limit apart from a
// kill from outside.
std::string dearchive_failure_reason(std::uint16_t result, bool timed_out);

}  // namespace vx
