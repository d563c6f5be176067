#include "checker/database/slot_hash.h"

namespace vx {

std::int32_t slot_of(std::uint32_t key, int depth) {
  std::uint32_t slot = 0;
  for (int bit = 0; bit < depth && bit < 31; ++bit) slot = (slot << 1) | ((key >> bit) & 1u);
  return static_cast<std::int32_t>(slot);
}

SlotRange slot_range(int local_depth, int global_depth, std::int32_t slot) {
  const auto k = static_cast<std::int8_t>(global_depth - local_depth);
  if (k <= 0 || k > 31) return {slot, slot};
  const std::uint32_t mask = (std::uint32_t{1} << k) - 1;
  const auto s = static_cast<std::uint32_t>(slot);
  return {static_cast<std::int32_t>(s & ~mask), static_cast<std::int32_t>(s | mask)};
}

}  // namespace vx
