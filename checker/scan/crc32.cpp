// The portable CRC-32 steps and the choice of the fastest one for this processor.

#include "checker/scan/crc32.h"

namespace vx {
namespace {

// Slicing tables: kSlices[k][i] is the register after the byte i followed by k zero bytes.
// Derived at compile time from the literal byte table.
constexpr std::array<std::array<std::uint32_t, 256>, 8> make_slices() {
  std::array<std::array<std::uint32_t, 256>, 8> slices{};
  slices[0] = kCrc32Table;
  for (std::size_t k = 1; k < slices.size(); ++k) {
    for (std::size_t i = 0; i < 256; ++i) {
      const std::uint32_t prev = slices[k - 1][i];
      slices[k][i] = (prev >> 8) ^ kCrc32Table[prev & 0xFF];
    }
  }
  return slices;
}

constexpr auto kSlices = make_slices();

// Little-endian 64-bit load from any address; compiles to one load on x86-64.
inline std::uint64_t load_le64(const unsigned char* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

using Step = std::uint32_t (*)(const void*, std::size_t, std::uint32_t);

Step choose_step() {
  if (crc32_path::vpclmul_available()) return &crc32_path::vpclmul;
  return crc32_path::clmul_available() ? &crc32_path::clmul : &crc32_path::slicing8;
}

}  // namespace

namespace crc32_path {

std::uint32_t bytewise(const void* buffer, std::size_t length, std::uint32_t crc) {
  const auto* p = static_cast<const unsigned char*>(buffer);
  for (std::size_t i = 0; i < length; ++i) {
    crc = kCrc32Table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  }
  return crc;
}

std::uint32_t slicing8(const void* buffer, std::size_t length, std::uint32_t crc) {
  const auto* p = static_cast<const unsigned char*>(buffer);
  while (length >= 8) {
    const std::uint64_t v = load_le64(p) ^ crc;
    crc = kSlices[7][v & 0xFF] ^ kSlices[6][(v >> 8) & 0xFF] ^
          kSlices[5][(v >> 16) & 0xFF] ^ kSlices[4][(v >> 24) & 0xFF] ^
          kSlices[3][(v >> 32) & 0xFF] ^ kSlices[2][(v >> 40) & 0xFF] ^
          kSlices[1][(v >> 48) & 0xFF] ^ kSlices[0][v >> 56];
    p += 8;
    length -= 8;
  }
  return bytewise(p, length, crc);
}

}  // namespace crc32_path

std::uint32_t crc32_update(const void* buffer, std::size_t length, std::uint32_t crc) {
  // Chosen once; the processor does not change while the program runs.
  static const Step step = choose_step();
  return step(buffer, length, crc);
}

}  // namespace vx
