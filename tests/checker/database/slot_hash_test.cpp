#include "checker/database/slot_hash.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vx {
namespace {

struct SlotCase {
  std::uint32_t key;
  int depth;
  std::int32_t slot;
};

TEST(SlotOf, ReversesTheLowBits) {
  const SlotCase cases[] = {
      {1, 3, 4},
      {6, 3, 3},
      {0xFFFFFFFFu, 0, 0},
      {12345, 0, 0},
      {0x80000001u, 31, 0x40000000},   // bit 31 of a key never takes part
      {0x7FFFFFFFu, 31, 0x7FFFFFFF},
      {2, 1, 0},
      {3, 1, 1},
      {0b1011, 4, 0b1101},
      {0b0001, 4, 0b1000},
      {0xFFFFFFFFu, 32, 0x7FFFFFFF},   // a depth beyond 31 takes 31 bits
      {0xFFFFFFFFu, -1, 0},
      {0x00000001u, 16, 0x8000},
      {0x00008000u, 16, 0x0001},
      {0x00010000u, 16, 0},
  };
  for (const SlotCase& c : cases)
    EXPECT_EQ(slot_of(c.key, c.depth), c.slot) << "key " << c.key << " depth " << c.depth;
}

TEST(SlotOf, OneMoreBitAppendsBitDepth) {
  // Doubling the directory turns slot s into 2s and 2s + 1.
  std::uint32_t key = 0x9E3779B9u;
  for (int round = 0; round < 200; ++round) {
    key = key * 1664525u + 1013904223u;
    for (int depth = 0; depth < 31; ++depth)
      ASSERT_EQ(slot_of(key, depth + 1), 2 * slot_of(key, depth) + static_cast<int>((key >> depth) & 1))
          << key << " " << depth;
  }
}

TEST(SlotOf, AgreesWithTheBitByBitRule) {
  // Bit 0 of the key is the most significant of the depth bits, bit depth - 1 the least.
  std::uint32_t key = 12345u;
  for (int round = 0; round < 300; ++round) {
    key = key * 1664525u + 1013904223u;
    for (int depth = 0; depth <= 31; ++depth) {
      std::uint32_t slot = 0;
      for (int bit = 0; bit < depth; ++bit) slot = (slot << 1) | ((key >> bit) & 1u);
      ASSERT_EQ(slot_of(key, depth), static_cast<std::int32_t>(slot)) << key << " " << depth;
    }
  }
}

struct RangeCase {
  int local, global;
  std::int32_t slot, first, last;
};

TEST(SlotRange, ClearsAndSetsTheLowBits) {
  const RangeCase cases[] = {
      {1, 3, 5, 4, 7},
      {3, 3, 5, 5, 5},
      {0, 3, 5, 0, 7},
      {0, 0, 0, 0, 0},
      {2, 3, 6, 6, 7},
      {4, 3, 5, 5, 5},       // local above global: the slot alone
      {0, 31, 12345, 0, 0x7FFFFFFF},
  };
  for (const RangeCase& c : cases)
    EXPECT_EQ(slot_range(c.local, c.global, c.slot), (SlotRange{c.first, c.last}))
        << c.local << "/" << c.global << " slot " << c.slot;
}

TEST(SlotRange, KeysSharingLowBitsFillOneBlock) {
  // All keys whose low L bits agree have slots inside the block slot_range gives.
  const int global = 6;
  for (int local = 0; local <= global; ++local) {
    for (std::uint32_t low = 0; low < (1u << local); ++low) {
      const SlotRange block = slot_range(local, global, slot_of(low, global));
      for (std::uint32_t high = 0; high < 64; ++high) {
        const std::uint32_t key = low | (high << local);
        const std::int32_t s = slot_of(key, global);
        ASSERT_GE(s, block.first);
        ASSERT_LE(s, block.last);
      }
      ASSERT_EQ(block.last - block.first + 1, 1 << (global - local));
    }
  }
}

}  // namespace
}  // namespace vx
