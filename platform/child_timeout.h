#pragma once
// VEXTREL_CHILD_TIMEOUT: how long one external program (a whole dearchiving, its listings and
// its extraction together) may run before everything it started is killed. The checker and
// the dearchiver adapters (dearchivers/adapter_common.sh) read it the same way:
//
//   a positive whole number of decimal digits   that many seconds, at most 86400 (one day);
//                                               leading zeros allowed ("007" is 7), a larger
//                                               number is cut to 86400
//   unset, empty, "0", "00", a sign, a blank,
//   a fraction, letters, anything else          300 seconds
//
// A limit that cannot be read never means "no limit": a dearchiver that hangs must not hold
// a node for ever.

namespace vx {

inline constexpr int kChildTimeoutDefaultSeconds = 300;
inline constexpr int kChildTimeoutMaxSeconds = 86400;

// The limit in seconds for the variable's text; nullptr means unset.
int child_timeout_seconds(const char* text);

// The limit that the environment gives (through the host seam's getenv).
int child_timeout_from_environment();

}  // namespace vx
