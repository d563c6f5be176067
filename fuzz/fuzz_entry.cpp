/*
 * Empties the shared drive before each input, so no file below C: carries over.
 */
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const vx::fuzz::FuzzDrive& drive = vx::fuzz::FuzzDrive::get();
  drive.clear();
  vx::fuzz::test_one_input(drive, data, size);
  return 0;
}
