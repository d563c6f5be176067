// The free list's boundary map against std::map over seeded random use: entries made,
// sides set and cleared, entries removed once they name nothing, growth, and keys that
// crowd one part of the table (offsets that differ only in high bits, or run side by side).
#include "checker/database/boundary_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <utility>

namespace vx {
namespace {

constexpr std::int32_t kNone = BoundaryMap::kNone;

struct MapCase {
  const char* name;
  std::uint32_t seed;
  std::uint32_t key_range;   // keys drawn below it (times the stride)
  std::int32_t stride;
};

TEST(BoundaryMap, AgreesWithAnOrderedMap) {
  const MapCase cases[] = {
      {"dense offsets", 1, 3000, 1},
      {"record-sized steps", 2, 20000, 9},
      {"high bits only", 3, 4000, 1 << 19},
      {"wide", 4, 2000000000u, 1},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 random(c.seed);
    BoundaryMap map;
    std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>> model;   // begins, ends
    for (int step = 0; step < 60000; ++step) {
      const auto key = static_cast<std::int32_t>((random() % c.key_range) * static_cast<std::uint32_t>(c.stride));
      const auto node = static_cast<std::int32_t>(random() % 100000);
      const int op = static_cast<int>(random() % 10);
      if (op < 5) {
        // Set one side, as an insertion does; the other side is kept.
        const bool had = model.count(key) != 0;
        map.make_room(1);
        BoundaryMap::Entry& e = map.add_entry(key);
        ASSERT_EQ(e.names_a_node(), had) << "step " << step;
        if (!had) model[key] = {kNone, kNone};
        auto& m = model[key];
        ASSERT_EQ(e.key, key);
        ASSERT_EQ(e.begins, m.first) << "step " << step;
        ASSERT_EQ(e.ends, m.second) << "step " << step;
        if (op % 2 == 0) e.begins = m.first = node;
        else e.ends = m.second = node;
      } else if (op < 8) {
        // Clear one side; the entry goes when it names nothing.
        BoundaryMap::Entry* e = map.find(key);
        const auto it = model.find(key);
        ASSERT_EQ(e != nullptr, it != model.end()) << "step " << step;
        if (!e) continue;
        if (op == 5) e->begins = it->second.first = kNone;
        else e->ends = it->second.second = kNone;
        map.remove_if_unused(*e);
        if (it->second == std::make_pair(kNone, kNone)) model.erase(it);
      } else {
        const BoundaryMap::Entry* e = map.find(key);
        const auto it = model.find(key);
        ASSERT_EQ(e != nullptr, it != model.end()) << "step " << step;
        if (e) {
          ASSERT_EQ(e->begins, it->second.first) << "step " << step;
          ASSERT_EQ(e->ends, it->second.second) << "step " << step;
        }
      }
      ASSERT_EQ(map.size(), model.size()) << "step " << step;
    }
    for (const auto& [key, sides] : model) {
      const BoundaryMap::Entry* e = map.find(key);
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(std::make_pair(e->begins, e->ends), sides);
    }
    map.clear();
    EXPECT_EQ(map.size(), 0u);
    for (const auto& entry : model) ASSERT_EQ(map.find(entry.first), nullptr);
  }
}

TEST(BoundaryMap, AFreshEntryThatStaysUnusedGoesAgain) {
  BoundaryMap map;
  map.make_room(2);
  BoundaryMap::Entry& kept = map.add_entry(40);
  kept.ends = 3;
  BoundaryMap::Entry& fresh = map.add_entry(41);
  EXPECT_EQ(map.size(), 2u);
  map.remove_if_unused(fresh);
  EXPECT_EQ(map.size(), 1u);
  EXPECT_EQ(map.find(41), nullptr);
  // An entry that names a node is not removed.
  map.remove_if_unused(*map.find(40));
  ASSERT_NE(map.find(40), nullptr);
  EXPECT_EQ(map.find(40)->ends, 3);
}

TEST(BoundaryMap, ReserveKeepsWhatIsStored) {
  BoundaryMap map;
  for (std::int32_t k = 0; k < 100; ++k) {
    map.make_room(1);
    map.add_entry(k * 7).begins = k;
  }
  map.reserve(100000);
  for (std::int32_t k = 0; k < 100; ++k) ASSERT_EQ(map.find(k * 7)->begins, k);
  EXPECT_EQ(map.find(3), nullptr);
  map.make_room(1);
  BoundaryMap::Entry& again = map.add_entry(7);
  EXPECT_EQ(again.begins, 1);
  map.add_entry(INT32_MIN).ends = 9;
  EXPECT_EQ(map.find(INT32_MIN)->ends, 9);
  EXPECT_EQ(map.find(INT32_MIN)->begins, kNone);
}

}  // namespace
}  // namespace vx
