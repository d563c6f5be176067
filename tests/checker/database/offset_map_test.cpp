// The free list's offset map against std::map over seeded random use: inserts, repeated
// inserts, removals of present and absent keys, growth, and keys that crowd one part of the
// table (offsets that differ only in high bits, or run side by side).
#include "checker/database/offset_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>

namespace vx {
namespace {

struct MapCase {
  const char* name;
  std::uint32_t seed;
  std::uint32_t key_range;   // keys drawn below it (times the stride)
  std::int32_t stride;
};

TEST(OffsetMap, AgreesWithAnOrderedMap) {
  const MapCase cases[] = {
      {"dense offsets", 1, 3000, 1},
      {"record-sized steps", 2, 20000, 9},
      {"high bits only", 3, 4000, 1 << 19},
      {"wide", 4, 2000000000u, 1},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 random(c.seed);
    OffsetMap map;
    std::map<std::int32_t, std::int32_t> model;
    for (int step = 0; step < 60000; ++step) {
      const auto key = static_cast<std::int32_t>((random() % c.key_range) * static_cast<std::uint32_t>(c.stride));
      const int op = static_cast<int>(random() % 10);
      if (op < 5) {
        const auto value = static_cast<std::int32_t>(random() % 100000);
        const bool fresh = model.emplace(key, value).second;
        ASSERT_EQ(map.insert(key, value), fresh) << "step " << step;
      } else if (op < 8) {
        map.erase(key);
        model.erase(key);
      } else {
        const auto it = model.find(key);
        ASSERT_EQ(map.find(key), it == model.end() ? OffsetMap::kNone : it->second)
            << "step " << step;
      }
      ASSERT_EQ(map.size(), model.size()) << "step " << step;
    }
    for (const auto& [key, value] : model) ASSERT_EQ(map.find(key), value);
    map.clear();
    EXPECT_EQ(map.size(), 0u);
    for (const auto& entry : model) ASSERT_EQ(map.find(entry.first), OffsetMap::kNone);
  }
}

TEST(OffsetMap, ReserveKeepsWhatIsStored) {
  OffsetMap map;
  for (std::int32_t k = 0; k < 100; ++k) ASSERT_TRUE(map.insert(k * 7, k));
  map.reserve(100000);
  for (std::int32_t k = 0; k < 100; ++k) EXPECT_EQ(map.find(k * 7), k);
  EXPECT_EQ(map.find(3), OffsetMap::kNone);
  EXPECT_FALSE(map.insert(7, 5));
  EXPECT_EQ(map.find(7), 1);
  EXPECT_TRUE(map.insert(INT32_MIN, 9));
  EXPECT_EQ(map.find(INT32_MIN), 9);
}

}  // namespace
}  // namespace vx
