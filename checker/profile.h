#pragma once
// The build profile of the checker. The checker exists twice, from the same sources: the
// "DOS build" and the "OS/2 build". They differ only in the fields of this record, which the
// build chooses with one compile definition; code reads kProfile instead of testing macros.

#include <string_view>

namespace vx {

struct Profile {
  std::string_view name;      // "DOS" or "OS/2", shown in the program banner
  int path_max;               // longest path in characters (a 60- or 256-byte buffer)
  int list_line_max;          // longest line of a list file (-l) in characters
  int retry_pause_ms;         // pause after a failed open_shared attempt
  bool has_runner;            // external dearchivers are run (DOS) or passed over (OS/2)
};

#if defined(VEXTREL_PROFILE_OS2)
inline constexpr Profile kProfile{"OS/2", 255, 254, 0, false};
#else
inline constexpr Profile kProfile{"DOS", 59, 59, 10, true};
#endif

}  // namespace vx
