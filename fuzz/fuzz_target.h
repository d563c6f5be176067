#pragma once
// The entry point of a fuzz target, as libFuzzer calls it: one input, any bytes, any length.
// It returns 0; a broken rule ends the process (fuzz_fail), and the sanitizers end it on a
// fault of memory or undefined behaviour. Each target is one file, fuzz/<name>_target.cpp.
//
// The same function serves two programs: fuzz_<name>, linked with libFuzzer's main for a
// fuzzing campaign (make fuzz), and fuzz_replay_<name>, linked with replay_main.cpp, which
// runs every input of a corpus once (a test of make test).

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
