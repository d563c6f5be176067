#pragma once
// The entry point of a fuzz target, as libFuzzer calls it: one input, any bytes, any length.
// fuzz_entry.cpp defines it once for every target: it empties the fuzz drive (fuzz_drive.h)
// and hands the input to the target's test_one_input. A broken rule ends the process
// (fuzz_fail), and the sanitizers end it on a fault of memory or undefined behaviour. Each
// target is one file, fuzz/<name>_target.cpp, that defines test_one_input.
//
// The same entry point serves two programs: fuzz_<name>, linked with libFuzzer's main for a
// fuzzing campaign (make fuzz), and fuzz_replay_<name>, linked with replay_main.cpp, which
// runs every input of a corpus once (a test of make test).

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_drive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace vx::fuzz {

// The target's run of one input, on a drive emptied for it.
void test_one_input(const FuzzDrive& drive, const std::uint8_t* data, std::size_t size);

}  // namespace vx::fuzz
