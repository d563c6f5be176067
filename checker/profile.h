#pragma once
// The build profile of the checker. The checker exists three times, from the same sources:
// the "DOS build", the "OS/2 build" and the host build for boards that run on Linux. They
// differ only in the fields of this record, which the build chooses with one compile
// definition; code reads kProfile instead of testing macros.

#include <cstddef>
#include <string_view>

namespace vx {

struct Profile {
  std::string_view name;      // "DOS", "OS/2" or "Host", shown in the program banner
  int path_max;               // longest path in characters (a 60- or 256-byte buffer)
  int list_line_max;          // longest line of a list file (-l) in characters
  int retry_pause_ms;         // pause after a failed open_shared attempt
  bool has_runner;            // the DOS program runner: the dearchiver's command line is one
                              // tail that is split at blanks, with the checker swapped out
  bool dearchives;            // external archives are unpacked (DOS, host) or passed over
  std::size_t shell_program_max;     // longest dearchiver name shell_execute takes
  std::size_t shell_arguments_max;   // longest dearchiver argument line shell_execute takes
  std::size_t base_name_max;  // longest base name of the store, without its extension
  bool host_paths;            // a path that begins with "/" is a host path
  int error_status;           // exit status of an error report, and of the usage text shown
                              // for a job argument that names no job
};

#if defined(VEXTREL_PROFILE_OS2)
inline constexpr Profile kProfile{
    .name = "OS/2", .path_max = 255, .list_line_max = 254, .retry_pause_ms = 0,
    .has_runner = false, .dearchives = false, .shell_program_max = 58,
    .shell_arguments_max = 194, .base_name_max = 55, .host_paths = false, .error_status = 0};
#elif defined(VEXTREL_PROFILE_HOST)
// The dearchiver is a host program started directly, so only the host's own limits hold for
// its name (PATH_MAX) and its arguments (one argument of an execve); paths of 255 characters
// never come near them. The store's base name may be as long as a path leaves room for its
// extension. Status 3 tells the board "not checked", which it may pass, hold or reject, where
// the other profiles pass such an upload with 0.
inline constexpr Profile kProfile{
    .name = "Host", .path_max = 255, .list_line_max = 254, .retry_pause_ms = 10,
    .has_runner = false, .dearchives = true, .shell_program_max = 4095,
    .shell_arguments_max = 131071, .base_name_max = 251, .host_paths = true, .error_status = 3};
#else
inline constexpr Profile kProfile{
    .name = "DOS", .path_max = 59, .list_line_max = 59, .retry_pause_ms = 10,
    .has_runner = true, .dearchives = true, .shell_program_max = 58,
    .shell_arguments_max = 194, .base_name_max = 55, .host_paths = false, .error_status = 0};
#endif

}  // namespace vx
