#pragma once
// The program runner's own results by name (checker/runner/run_program.h gives the whole
// table of run_program's results): a class in the high byte, with a detail in the low byte
// where one is named.

#include <cstdint>

namespace vx::runner {

inline constexpr std::uint16_t RUN_SWAP_NOT_PREPARED = 0x0100;   // | -prepare_swap: 0x0101, 0x0102
inline constexpr std::uint16_t RUN_NOT_RESOLVED = 0x0200;        // | the negated resolution error
inline constexpr std::uint16_t RUN_NO_COMMAND_PROCESSOR = 0x0207;
inline constexpr std::uint16_t RUN_REFUSED = 0x0300;             // | DOS's error code
inline constexpr std::uint16_t RUN_NO_ENVIRONMENT = 0x0400;      // too large, or no memory
inline constexpr std::uint16_t RUN_NO_MEDIUM = 0x0500;           // no swap medium recorded
inline constexpr std::uint16_t RUN_CHAIN_CHANGED = 0x0501;       // an owned block went missing
inline constexpr std::uint16_t RUN_SWAP_WRITE_FAILED = 0x0502;   // writing or closing failed
inline constexpr std::uint16_t RUN_BAD_REDIRECTION = 0x0600;     // | DOS's error code of a file

}  // namespace vx::runner
