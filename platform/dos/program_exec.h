#pragma once
// Load and execute (4B00h): runs a program given by its DOS path as a host process
// (platform/child_process.h), from an execution parameter block (EPB) in the address
// space, as DOS takes it:
//
//   environment: u16      // segment of the child's environment block; 0 = the caller's
//   tail:        FarPtr   // command tail: a length byte, the text, a carriage return
//   fcb1:        FarPtr   // two file control blocks (read by DOS programs; unused here)
//   fcb2:        FarPtr
//
// The command tail is split into arguments at blanks and tabs; an argument that is an
// absolute DOS path on a mapped drive ("C:\WORK\X.ARJ", "D:/IN") is handed over as its host
// path (a trailing separator kept as "/"), every other argument as written. Argument 0 is
// the program's host path. The child's standard input, output and error are the files of
// the caller's handles 0, 1 and 2 (a device without a host file becomes /dev/null). The
// environment block's strings become the child's whole environment; without one the child
// inherits the host environment of the caller. No shell ever reads the tail.
//
// While the child runs it owns the free conventional memory: the stand-in fills every free
// block with 0xF6 before the child starts, so that nothing the caller left there survives.
//
// After the child: get-return-code (DosMachine::return_code) holds its termination type and
// exit code, and DosMachine::child_timed_out whether the time limit ended it. Errors (the
// child did not run): the drive map's errors for the program's path
// (file_not_found, path_not_found, invalid_drive, not_ready), and those of run_child.

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/real_memory.h"
#include "platform/dos_error.h"

namespace vx::dos {

inline constexpr std::uint16_t kEpbEnvironment = 0;
inline constexpr std::uint16_t kEpbTail = 2;
inline constexpr std::uint16_t kEpbFcb1 = 6;
inline constexpr std::uint16_t kEpbFcb2 = 10;
inline constexpr std::uint16_t kEpbSize = 14;

[[nodiscard]] DosError dos_exec(std::string_view program, FarPtr epb);

// The arguments of a command tail, as the child receives them (without argument 0): split
// at blanks and tabs, each through the path bridge (host_argument, platform/child_process.h).
std::vector<std::string> tail_arguments(std::string_view tail);
// The strings of an environment block at `segment`:0 (up to the empty string that ends it).
std::vector<std::string> environment_strings(const RealMemory& memory, std::uint16_t segment);

}  // namespace vx::dos
