#pragma once
// The folding constants of the carry-less CRC-32 paths (crc32_clmul.cpp, crc32_vpclmul.cpp):
// x^n mod P (P = 0x104C11DB7, the unreflected polynomial), reflected into 32 bits and
// shifted left once, as the reflected folding wants it. Compile-time only.

#include <cstdint>

namespace vx::crc32_path {

constexpr std::uint64_t fold_constant(int n) {
  std::uint64_t r = 1;
  for (int i = 0; i < n; ++i) {
    r <<= 1;
    if (r & (std::uint64_t{1} << 32)) r ^= 0x104C11DB7u;
  }
  std::uint64_t reflected = 0;
  for (int i = 0; i < 32; ++i) {
    if ((r >> i) & 1) reflected |= std::uint64_t{1} << (31 - i);
  }
  return reflected << 1;
}

}  // namespace vx::crc32_path
