#pragma once
// The directory's hash. The slot of a key is its `depth` low-order bits in reverse order
// (bit 0 of the key is the most significant bit of the slot), so that doubling the
// directory turns slot s into the two slots 2s and 2s + 1, and the slots of all keys that
// agree in their low L bits form one aligned block of 2^(depth - L) slots.

#include <cstdint>

namespace vx {

// depth 0..31 (bit 31 of a key never takes part); depth 0 gives slot 0.
std::int32_t slot_of(std::uint32_t key, int depth);

struct SlotRange {
  std::int32_t first = 0;
  std::int32_t last = 0;
  friend bool operator==(const SlotRange&, const SlotRange&) = default;
};

// The aligned block of slots that a bucket of `local_depth`, found through `slot`, serves in
// a directory of `global_depth`: k = global_depth - local_depth, taken as a signed 8-bit
// number; the block is `slot` with its k low bits cleared to `slot` with them set. With
// k <= 0 (or a k beyond 31, which only a damaged header gives) the block is `slot` alone.
SlotRange slot_range(int local_depth, int global_depth, std::int32_t slot);

}  // namespace vx
