#pragma once
// Runs a resolved program with the caller swapped out of conventional memory: the memory is
// written to the medium that prepare_swap recorded, freed, the child runs from the resident
// part, and afterwards the memory is taken back at the same addresses and read in again.
// The caller's handle table, standard handles, divide-error vector and resident area are
// saved before and put back after. See checker/runner/swap_layout.h for the stream and the
// resident area.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checker/runner/redirections.h"

namespace vx::runner {

// `mode`: the SwapMethods; `program`: the full DOS path; `tail`: the command tail (at most
// 126 characters); `environment`: the environment block built by run_program (its bytes, a
// multiple of 16), or null to let the child inherit. With `swap` false nothing is swapped
// (the caller asked for no swapping, or enough memory is free) and the rest is the same.
//
// Result: the child's termination type * 256 + exit code; 0x0300 + DOS's error code when DOS
// refused to run it; 0x0500 when no medium was recorded; 0x0501 when the chain ended before
// every owned block was found again; 0x0502 when writing the swap stream or closing the swap
// file failed; 0x0600 + DOS's error code when a redirection file could not be set up. A
// failure of the restore after the child ends the process: exit status 255 (expanded memory,
// swap file, or the caller's block not growing back), 0 (extended memory).
std::uint16_t exec_with_swap(std::uint16_t mode, bool swap, std::string_view program,
                             std::string_view tail, const std::vector<std::uint8_t>* environment,
                             const Redirections& redirections);

}  // namespace vx::runner
