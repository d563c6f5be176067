// The free list against a reference model of its rules, written as plainly as the rules
// read: one list ordered by length then age, merge on add (passes repeated until nothing
// touches), first fit, the remainder back through add. Seeded random use over every kind
// of stretch the list keeps apart (short lengths in their queues, long ones in the set,
// both sides of the boundary), starting from lists loaded as DUPE.IZX holds them; after
// every step the DUPE.IZX bytes of both must be equal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "checker/database/free_list.h"
#include "checker/database/free_list_io.h"

namespace vx {
namespace {

using Blocks = std::vector<FreeBlock>;

struct ReferenceList {
  Blocks list;                  // list order
  bool drop_touching = false;   // the damaged-store rule (CheckedReference)

  void append_loaded(FreeBlock b) {
    // Loaded entries keep file order; the model is only fed valid, sorted files.
    list.push_back(b);
  }
  void add(std::int32_t offset, std::int32_t length) {
    if (length <= 0) return;
    for (bool absorbed = true; absorbed;) {
      absorbed = false;
      for (std::size_t i = 0; i < list.size();) {
        const FreeBlock b = list[i];
        if (b.offset == offset + length) {
          length += b.length;
        } else if (b.offset + b.length == offset) {
          offset = b.offset;
          length += b.length;
        } else {
          ++i;
          continue;
        }
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        absorbed = true;
      }
    }
    if (drop_touching)
      for (const FreeBlock& b : list)
        if (b.offset == offset || b.offset + b.length == offset + length) return;   // dropped
    // At the head if the head is longer; otherwise after the last one not longer.
    std::size_t at = 0;
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i].length <= length) at = i + 1;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), {offset, length});
  }
  std::optional<std::int32_t> take_fit(std::int32_t length) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list[i].length < length) continue;
      const FreeBlock b = list[i];
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      add(b.offset + length, b.length - length);
      return b.offset;
    }
    return std::nullopt;
  }
  std::int64_t total() const {
    std::int64_t sum = 0;
    for (const FreeBlock& b : list) sum += b.length;
    return sum;
  }
};

// DUPE.IZX as the rules write it: the header, each stretch's offset and length (4 bytes
// each, little-endian) in list order, then eight bytes 0xFF.
std::vector<std::uint8_t> control_bytes(const Blocks& blocks) {
  std::vector<std::uint8_t> out = {3, 7, 0, 0, 0};
  auto put = [&](std::int32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
  };
  for (const FreeBlock& b : blocks) {
    put(b.offset);
    put(b.length);
  }
  put(-1);
  put(-1);
  return out;
}

// A record length as the store makes them, now and then a long one (a key with many sizes,
// or a merged stretch being asked for) that crosses into the long stretches' set.
std::int32_t record_length(std::mt19937& random) {
  switch (random() % 8) {
    case 0: return static_cast<std::int32_t>(FreeList::kExactLengths - 40 + random() % 80);
    case 1: return static_cast<std::int32_t>(1 + random() % (3 * FreeList::kExactLengths));
    default: return static_cast<std::int32_t>(2 + 9 * (random() % 51) + 4 * (random() % 4));
  }
}

struct Seeded {
  std::uint32_t seed;
  int loaded;   // stretches in the loaded DUPE.IZX
  int steps;
};

TEST(FreeListModel, AgreesWithTheReferenceByteForByte) {
  const Seeded cases[] = {{1, 0, 6000}, {20261222, 300, 6000}, {77, 2000, 3000}, {5, 40, 8000}};
  for (const Seeded& c : cases) {
    SCOPED_TRACE(testing::Message() << "seed " << c.seed);
    std::mt19937 random(c.seed);
    // A loaded list: disjoint, untouching stretches, written in list order (by length, the
    // file's order among equal lengths).
    Blocks file;
    std::int32_t at = 0;
    for (int i = 0; i < c.loaded; ++i) {
      at += 1 + static_cast<std::int32_t>(random() % 300);
      const std::int32_t length = record_length(random);
      file.push_back({at, length});
      at += length;
    }
    std::stable_sort(file.begin(), file.end(),
                     [](const FreeBlock& a, const FreeBlock& b) { return a.length < b.length; });
    FreeList list;
    ReferenceList model;
    ASSERT_EQ(list.load(file), file.size());
    for (const FreeBlock& b : file) model.append_loaded(b);
    std::int32_t end = at + 1;
    std::vector<FreeBlock> placed;   // records placed, freed again later
    for (int step = 0; step < c.steps; ++step) {
      if (placed.empty() || random() % 2 == 0) {
        const std::int32_t length = record_length(random);
        std::optional<std::int32_t> got = list.take_fit(length);
        ASSERT_EQ(got, model.take_fit(length)) << "step " << step;
        if (!got) {
          got = end;
          end += length;
        }
        placed.push_back({*got, length});
      } else {
        const std::size_t i = random() % placed.size();
        const FreeBlock b = placed[i];
        placed[i] = placed.back();
        placed.pop_back();
        add_free_block(list, b.offset, b.length);
        model.add(b.offset, b.length);
      }
      ASSERT_EQ(list.size(), model.list.size()) << "step " << step;
      ASSERT_EQ(list.total_length(), model.total()) << "step " << step;
      if (step % 16 == 0 || step + 1 == c.steps) {
        ASSERT_EQ(encode_control_file(DupeHeader{3, 7}, list), control_bytes(model.list))
            << "step " << step;
      }
    }
  }
}

// load() takes a file in one pass; it must keep exactly what appending the entries one by
// one keeps, damaged files (overlaps, bad lengths, duplicates) included.
TEST(FreeListModel, LoadTakesWhatAppendingEntryByEntryTakes) {
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    Blocks file;
    const int n = static_cast<int>(random() % 400);
    const bool damaged = seed % 2 == 0;
    std::int32_t at = 0;
    for (int i = 0; i < n; ++i) {
      if (damaged && random() % 8 == 0) {
        // Anywhere, any length: overlaps, negative or zero lengths, offsets past 2^31.
        file.push_back({static_cast<std::int32_t>(random() % (at + 100)) - 5,
                        static_cast<std::int32_t>(random() % 600) - 3});
        continue;
      }
      at += static_cast<std::int32_t>(random() % 50);
      const std::int32_t length = record_length(random);
      file.push_back({at, length});
      at += length;
    }
    if (damaged && n > 0) file.push_back({INT32_MAX - 2, 5});
    std::shuffle(file.begin(), file.end(), random);
    FreeList one_by_one;
    std::size_t appended = 0;
    for (const FreeBlock& b : file) appended += one_by_one.append_loaded(b) ? 1 : 0;
    FreeList loaded;
    add_free_block(loaded, 5, 5);   // replaced by the load
    EXPECT_EQ(loaded.load(file), appended);
    EXPECT_EQ(loaded.blocks(), one_by_one.blocks());
    EXPECT_EQ(loaded.total_length(), one_by_one.total_length());
    // And both go on alike.
    for (int step = 0; step < 200; ++step) {
      const std::int32_t length = record_length(random);
      ASSERT_EQ(loaded.take_fit(length), one_by_one.take_fit(length)) << "step " << step;
      const auto offset = static_cast<std::int32_t>(random() % (at + 1000));
      const std::int32_t back = 1 + static_cast<std::int32_t>(random() % 40);
      if (random() % 3 == 0) {
        add_free_block(loaded, offset, back);
        add_free_block(one_by_one, offset, back);
      }
    }
    EXPECT_EQ(loaded.blocks(), one_by_one.blocks());
  }
}

// The reference with the list's rule for a damaged store: after the merge, a stretch that
// begins or ends where one in the list does is dropped.
struct CheckedReference : ReferenceList {
  CheckedReference() { drop_touching = true; }
};

TEST(FreeListModel, AgreesWithTheReferenceWhenSpaceIsFreedTwice) {
  // A damaged store frees space that is free already, or that overlaps a free stretch, and
  // its DUPE.IZX may hold stretches that touch: every shortcut of the list must end where
  // the rules end.
  for (std::uint32_t seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 random(seed);
    Blocks file;
    std::int32_t at = 0;
    const int loaded = static_cast<int>(random() % 200);
    for (int i = 0; i < loaded; ++i) {
      at += static_cast<std::int32_t>(random() % 3 == 0 ? 0 : random() % 40);   // some touch
      const std::int32_t length = 1 + static_cast<std::int32_t>(random() % 60);
      file.push_back({at, length});
      at += length;
    }
    std::stable_sort(file.begin(), file.end(),
                     [](const FreeBlock& a, const FreeBlock& b) { return a.length < b.length; });
    FreeList list;
    CheckedReference model;
    ASSERT_EQ(list.load(file), file.size());
    for (const FreeBlock& b : file) model.append_loaded(b);
    for (int step = 0; step < 3000; ++step) {
      if (random() % 2 == 0) {
        const std::int32_t length = 1 + static_cast<std::int32_t>(random() % 70);
        ASSERT_EQ(list.take_fit(length), model.take_fit(length)) << "step " << step;
      } else {
        // Anywhere in the area, free or not.
        const auto offset = static_cast<std::int32_t>(random() % (at + 50));
        const std::int32_t length = 1 + static_cast<std::int32_t>(random() % 50);
        add_free_block(list, offset, length);
        model.add(offset, length);
      }
      ASSERT_EQ(list.size(), model.list.size()) << "step " << step;
      ASSERT_EQ(list.total_length(), model.total()) << "step " << step;
      if (step % 8 == 0) {
        ASSERT_EQ(list.blocks(), model.list) << "step " << step;
      }
    }
    EXPECT_EQ(list.blocks(), model.list);
  }
}

TEST(FreeListModel, AStretchThatBeginsOrEndsWhereAnotherDoesIsDropped) {
  // Only a damaged store frees space that is free already; the list keeps what it has.
  FreeList list;
  add_free_block(list, 100, 20);
  add_free_block(list, 100, 5);    // begins where {100, 20} begins
  add_free_block(list, 110, 10);   // ends where it ends
  EXPECT_EQ(list.blocks(), (Blocks{{100, 20}}));
  EXPECT_EQ(list.total_length(), 20);
  // Both maps still name the stretch: it merges on both sides and is taken whole.
  add_free_block(list, 90, 10);
  add_free_block(list, 120, 3);
  EXPECT_EQ(list.blocks(), (Blocks{{90, 33}}));
  EXPECT_EQ(list.take_fit(33), std::optional<std::int32_t>(90));
  EXPECT_TRUE(list.empty());
}

TEST(FreeListModel, ClearedListStartsAgainEmpty) {
  FreeList list;
  add_free_block(list, 10, 5);
  add_free_block(list, 100, FreeList::kExactLengths + 1);
  ASSERT_EQ(list.size(), 2u);
  list.clear();
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(list.total_length(), 0);
  EXPECT_EQ(list.take_fit(1), std::nullopt);
  add_free_block(list, 10, 5);
  EXPECT_EQ(list.blocks(), (Blocks{{10, 5}}));
}

TEST(FreeListModel, LongAndShortStretchesKeepOneOrder) {
  FreeList list;
  const std::int32_t big = FreeList::kExactLengths;
  add_free_block(list, 0, big + 10);
  add_free_block(list, 100000, big - 1);
  add_free_block(list, 200000, big);
  add_free_block(list, 300000, big + 10);
  EXPECT_EQ(list.blocks(),
            (Blocks{{100000, big - 1}, {200000, big}, {0, big + 10}, {300000, big + 10}}));
  // A request just above the queues' range takes the oldest of the shortest long stretches.
  EXPECT_EQ(list.take_fit(big + 5), std::optional<std::int32_t>(0));
  EXPECT_EQ(list.blocks(),
            (Blocks{{big + 5, 5}, {100000, big - 1}, {200000, big}, {300000, big + 10}}));
  // Merging a short stretch into a long one moves it to the set, as the youngest of its
  // length.
  add_free_block(list, 100000 + big - 1, 1);
  EXPECT_EQ(list.blocks(), (Blocks{{big + 5, 5}, {200000, big}, {100000, big}, {300000, big + 10}}));
}

}  // namespace
}  // namespace vx
