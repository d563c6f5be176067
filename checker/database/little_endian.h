#pragma once
// Little-endian 32-bit fields, the byte order of every file of the store.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vx {

inline void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value >> 16));
  out.push_back(static_cast<std::uint8_t>(value >> 24));
}

inline void put_u32(std::uint8_t* out, std::uint32_t value) {
  out[0] = static_cast<std::uint8_t>(value);
  out[1] = static_cast<std::uint8_t>(value >> 8);
  out[2] = static_cast<std::uint8_t>(value >> 16);
  out[3] = static_cast<std::uint8_t>(value >> 24);
}

inline std::uint32_t get_u32(const std::uint8_t* in) {
  return std::uint32_t{in[0]} | std::uint32_t{in[1]} << 8 | std::uint32_t{in[2]} << 16 |
         std::uint32_t{in[3]} << 24;
}

// n fields at once, for the keys and sizes of a bucket record: on a little-endian host the
// bytes in memory are already those of the file, and each field is one move (a fixed-size
// copy, not a library call for a handful of bytes).
inline void put_u32s(std::uint8_t* out, const std::uint32_t* values, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if constexpr (std::endian::native == std::endian::little) std::memcpy(out + 4 * i, values + i, 4);
    else put_u32(out + 4 * i, values[i]);
  }
}

inline void get_u32s(std::uint32_t* values, const std::uint8_t* in, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if constexpr (std::endian::native == std::endian::little) std::memcpy(values + i, in + 4 * i, 4);
    else values[i] = get_u32(in + 4 * i);
  }
}

}  // namespace vx
