/*
 * Checks the order and merging of the free list, which keeps unused stretches shortest first and,
 * among equal lengths, oldest first. add_free_block joins a freed stretch with those it touches;
 * take_fit hands out the start of the first stretch long enough and puts the rest back. Tables
 * with worked results come first, then a seeded random run sends the same calls to the list and to
 * a plain vector model. Whole sequences are compared, because their order decides which offset the
 * next request gets.
 */
#include "checker/database/free_list.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace vx {
namespace {

using Blocks = std::vector<FreeBlock>;

// Blocks go in one by one, so their order here sets their age, and two that touch would already be
// joined.
FreeList list_of(const Blocks& blocks) {
  FreeList list;
  for (const FreeBlock& b : blocks) add_free_block(list, b.offset, b.length);
  return list;
}

struct MergeCase {
  const char* name;
  Blocks before;
  FreeBlock added;
  Blocks after;
};

TEST(AddFreeBlock, MergesAndOrders) {
  const MergeCase cases[] = {
      {"bridges two", {{100, 20}, {130, 40}}, {120, 10}, {{100, 70}}},
      {"joins before", {{100, 20}}, {90, 10}, {{90, 30}}},
      {"joins after", {{100, 20}}, {120, 5}, {{100, 25}}},
      {"length 0 adds nothing", {{100, 20}}, {50, 0}, {{100, 20}}},
      {"no touch, shorter goes first", {{100, 20}}, {10, 5}, {{10, 5}, {100, 20}}},
      {"equal length goes last", {{100, 20}}, {10, 20}, {{100, 20}, {10, 20}}},
      {"merged grows past others", {{0, 2}, {50, 8}}, {2, 11}, {{50, 8}, {0, 13}}},
      {"gap of one byte stays", {{100, 20}}, {121, 4}, {{121, 4}, {100, 20}}},
  };
  for (const MergeCase& c : cases) {
    FreeList list = list_of(c.before);
    add_free_block(list, c.added.offset, c.added.length);
    EXPECT_EQ(list.blocks(), c.after) << c.name;
  }
}

TEST(FreeList, EqualLengthsKeepTheirAgeAndFitTakesTheOldest) {
  FreeList list = list_of({{0, 30}, {100, 10}, {200, 30}});
  EXPECT_EQ(list.blocks(), (Blocks{{100, 10}, {0, 30}, {200, 30}}));
  // A request for 25 takes the first 30; the remainder of 5 is the shortest and leads.
  ASSERT_EQ(list.take_fit(25), std::optional<std::int32_t>(0));
  EXPECT_EQ(list.blocks(), (Blocks{{25, 5}, {100, 10}, {200, 30}}));
}

TEST(FreeList, FitTakesTheShortestThatFitsAndNothingWhenNoneDoes) {
  FreeList list = list_of({{0, 9}, {20, 40}, {100, 12}});
  EXPECT_EQ(list.take_fit(41), std::nullopt);
  EXPECT_EQ(list.blocks(), (Blocks{{0, 9}, {100, 12}, {20, 40}}));
  EXPECT_EQ(list.take_fit(12), std::optional<std::int32_t>(100));   // exact: no remainder
  EXPECT_EQ(list.blocks(), (Blocks{{0, 9}, {20, 40}}));
  // The 9 is too short, so the 40 at offset 20 gives its first 10 bytes and {30, 30} stays.
  EXPECT_EQ(list.take_fit(10), std::optional<std::int32_t>(20));
  EXPECT_EQ(list.blocks(), (Blocks{{0, 9}, {30, 30}}));
}

TEST(FreeList, LoadedEntriesKeepFileOrderAndDamagedOnesAreDropped) {
  FreeList list;
  EXPECT_TRUE(list.append_loaded({24, 9}));
  EXPECT_TRUE(list.append_loaded({40, 30}));
  EXPECT_FALSE(list.append_loaded({-5, 3}));
  EXPECT_FALSE(list.append_loaded({100, 0}));
  EXPECT_FALSE(list.append_loaded({30, 20}));   // overlaps {40, 30}
  EXPECT_FALSE(list.append_loaded({20, 5}));    // overlaps {24, 9}
  EXPECT_EQ(list.blocks(), (Blocks{{24, 9}, {40, 30}}));
  EXPECT_EQ(list.total_length(), 39);
}

// The list against a plain model: a vector walked exactly as the store's rules say.
struct ModelList {
  Blocks blocks;
  void add(std::int32_t offset, std::int32_t length) {
    if (length == 0) return;
    // Growth can make the block touch an entry already passed, so passes repeat until one absorbs
    // nothing. Adding {120, 10} to {100, 20} and {130, 40} gives {100, 30}, then {100, 70}.
    for (bool absorbed = true; absorbed;) {
      absorbed = false;
      for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i].offset == offset + length) {
          length += blocks[i].length;
        } else if (blocks[i].offset + blocks[i].length == offset) {
          offset = blocks[i].offset;
          length += blocks[i].length;
        } else {
          continue;
        }
        blocks.erase(blocks.begin() + static_cast<long>(i));
        absorbed = true;
        // The erase moved the next entry to index i, so step back to visit it; at i = 0 the
        // unsigned wrap is undone by the loop's ++i.
        --i;
      }
    }
    // Equal lengths are passed too, so a newcomer lands behind them and the oldest stays first.
    std::size_t at = 0;
    while (at < blocks.size() && blocks[at].length <= length) ++at;
    blocks.insert(blocks.begin() + static_cast<long>(at), {offset, length});
  }
  std::optional<std::int32_t> take(std::int32_t length) {
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      if (blocks[i].length >= length) {
        const FreeBlock b = blocks[i];
        blocks.erase(blocks.begin() + static_cast<long>(i));
        // An exact fit leaves a remainder of 0, which add ignores.
        add(b.offset + length, b.length - length);
        return b.offset;
      }
    }
    return std::nullopt;
  }
};

TEST(FreeList, AgreesWithAWalkedListOverRandomUse) {
  std::mt19937 random(20261222);
  FreeList list;
  ModelList model;
  std::int32_t end = 0;
  std::vector<FreeBlock> used;   // records placed, which may be freed again
  for (int step = 0; step < 20000; ++step) {
    if (used.empty() || random() % 2 == 0) {
      // Yields 36 different lengths from 2 to 109, few enough that equal ones recur and test the
      // age rule.
      const auto length = static_cast<std::int32_t>(2 + 9 * (random() % 12) + 4 * (random() % 3));
      auto got = list.take_fit(length);
      auto want = model.take(length);
      ASSERT_EQ(got, want) << "step " << step;
      // Nothing fits, so the record goes at the end. end never shrinks, which keeps new space
      // clear of every earlier record.
      if (!got) {
        got = end;
        end += length;
      }
      used.push_back({*got, length});
    } else {
      const std::size_t i = random() % used.size();
      const FreeBlock b = used[i];
      used.erase(used.begin() + static_cast<long>(i));
      add_free_block(list, b.offset, b.length);
      model.add(b.offset, b.length);
    }
    ASSERT_EQ(list.blocks(), model.blocks) << "step " << step;
  }
}

}  // namespace
}  // namespace vx
