#include "checker/database/slot_hash.h"

namespace vx {

namespace {

// Bit i of v becomes bit 31 - i: halves, quarters, ... swapped in five steps, where a loop
// over the bits of every lookup's slot cost a branch per bit.
std::uint32_t reverse_bits(std::uint32_t v) {
  v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
  v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
  v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
  v = ((v >> 8) & 0x00FF00FFu) | ((v & 0x00FF00FFu) << 8);
  return (v >> 16) | (v << 16);
}

}  // namespace

std::int32_t slot_of(std::uint32_t key, int depth) {
  // Bits 0..d-1 of the key, reversed; bit 31 never takes part.
  const int d = depth < 31 ? depth : 31;
  if (d <= 0) return 0;
  return static_cast<std::int32_t>(reverse_bits(key) >> (32 - d));
}

SlotRange slot_range(int local_depth, int global_depth, std::int32_t slot) {
  const auto k = static_cast<std::int8_t>(global_depth - local_depth);
  if (k <= 0 || k > 31) return {slot, slot};
  const std::uint32_t mask = (std::uint32_t{1} << k) - 1;
  const auto s = static_cast<std::uint32_t>(slot);
  return {static_cast<std::int32_t>(s & ~mask), static_cast<std::int32_t>(s | mask)};
}

}  // namespace vx
