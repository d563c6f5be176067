/*
 * Checks the allocator that manages conventional memory as a chain of DOS memory control blocks.
 * Sizes and addresses are in paragraphs, and each block has a one-paragraph control block directly
 * below its data, so callers hold the data segment while block_at and claim_at take the segment
 * one lower. The fixture formats the arena before each test; the tests then allocate, free, resize
 * or claim, and walk the chain to see how blocks were split and merged. One test damages the chain
 * in memory to see that the error is reported.
 */
#include "platform/dos/memory_arena.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vx::dos {
namespace {

// Segment of the first control block, so the first data segment is 0x1001.
constexpr std::uint16_t kFirst = 0x1000;
constexpr std::uint16_t kEnd = 0x2000;   // 0x0FFF paragraphs of data in the first block

class MemoryArenaTest : public ::testing::Test {
 protected:
  void SetUp() override { arena.format(); }
  // Returns the whole chain and expects it to be sound; the test with a broken chain calls walk
  // itself.
  std::vector<McbInfo> chain() {
    std::vector<McbInfo> c;
    EXPECT_EQ(arena.walk(c), DosError::ok);
    return c;
  }
  // Must stay declared before the arena, whose initializer dereferences it: members are
  // initialized in the order of their declaration.
  std::unique_ptr<RealMemory> memory = std::make_unique<RealMemory>();
  MemoryArena arena{*memory, kFirst, kEnd};
};

TEST_F(MemoryArenaTest, FormatLeavesOneFreeLastBlockWithRealControlBytes) {
  std::vector<McbInfo> c = chain();
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0], (McbInfo{kFirst, 'Z', kOwnerFree, kEnd - kFirst - 1}));
  EXPECT_EQ(memory->byte(linear(kFirst, 0)), 'Z');
  // The size is the word at offset 3, after the signature byte and the owner word.
  EXPECT_EQ(memory->word(linear(kFirst, 3)), kEnd - kFirst - 1);
}

TEST_F(MemoryArenaTest, AllocationsSplitTheFreeBlockFirstFit) {
  std::uint16_t a = 0, b = 0, largest = 0;
  ASSERT_EQ(arena.allocate(0x100, 0x0777, a, largest), DosError::ok);
  ASSERT_EQ(arena.allocate(0x20, 0x0777, b, largest), DosError::ok);
  // The first block has its control paragraph at 0x1000 and data from 0x1001 to 0x1100. The next
  // control paragraph is 0x1101, so the second data segment is 0x1102.
  EXPECT_EQ(a, kFirst + 1);
  EXPECT_EQ(b, kFirst + 1 + 0x100 + 1);
  std::vector<McbInfo> c = chain();
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0], (McbInfo{kFirst, 'M', 0x0777, 0x100}));
  EXPECT_EQ(c[1], (McbInfo{static_cast<std::uint16_t>(kFirst + 0x101), 'M', 0x0777, 0x20}));
  EXPECT_EQ(c[2].signature, 'Z');
  EXPECT_EQ(c[2].owner, kOwnerFree);
  EXPECT_EQ(c[2].end(), kEnd);
  // Freeing the first block makes room that the next fitting request reuses.
  ASSERT_EQ(arena.free(a), DosError::ok);
  std::uint16_t again = 0;
  // Both the hole of 0x100 paragraphs and the free rest would fit; first fit takes the lower one.
  ASSERT_EQ(arena.allocate(0x80, 0x0888, again, largest), DosError::ok);
  EXPECT_EQ(again, a);
}

TEST_F(MemoryArenaTest, TooLargeRequestReportsLargestFreeBlock) {
  std::uint16_t a = 0, largest = 0;
  ASSERT_EQ(arena.allocate(0x800, 1, a, largest), DosError::ok);
  EXPECT_EQ(arena.allocate(0x900, 1, a, largest), DosError::insufficient_memory);
  // Of 0xFFF paragraphs, 0x800 are taken and one more goes to the new control block, which leaves
  // 0x7FE.
  EXPECT_EQ(largest, kEnd - kFirst - 1 - 0x800 - 1);
  EXPECT_EQ(arena.largest_free(), largest);
}

TEST_F(MemoryArenaTest, FreedNeighboursMergeIntoOneBlock) {
  std::uint16_t a = 0, b = 0, c = 0, largest = 0;
  ASSERT_EQ(arena.allocate(0x100, 1, a, largest), DosError::ok);
  ASSERT_EQ(arena.allocate(0x100, 1, b, largest), DosError::ok);
  // This block stays allocated and keeps the freed pair apart from the free rest, so that the pair
  // offers exactly 0x201 paragraphs.
  ASSERT_EQ(arena.allocate(0x100, 1, c, largest), DosError::ok);
  ASSERT_EQ(arena.free(a), DosError::ok);
  ASSERT_EQ(arena.free(b), DosError::ok);
  // 0x100 + 1 + 0x100: the two freed blocks and the control paragraph between them.
  std::uint16_t big = 0;
  ASSERT_EQ(arena.allocate(0x201, 2, big, largest), DosError::ok);
  EXPECT_EQ(big, a);
}

TEST_F(MemoryArenaTest, ResizeShrinksAndGrowsInPlace) {
  std::uint16_t a = 0, b = 0, largest = 0;
  ASSERT_EQ(arena.allocate(0x400, 1, a, largest), DosError::ok);
  ASSERT_EQ(arena.allocate(0x10, 1, b, largest), DosError::ok);
  // Shrinking from 0x400 to 0x58 leaves a free block of 0x3A7 paragraphs after one control
  // paragraph.
  ASSERT_EQ(arena.resize(a, 0x58, largest), DosError::ok);
  EXPECT_EQ(arena.block_at(a - 1)->size, 0x58);
  // Growing beyond the free space up to the next block fails and says how much there is.
  EXPECT_EQ(arena.resize(a, 0x401, largest), DosError::insufficient_memory);
  // The reported limit is the size the block could reach, its own paragraphs included: 0x58 + 1 +
  // 0x3A7 = 0x400.
  EXPECT_EQ(largest, 0x400);
  EXPECT_EQ(arena.block_at(a - 1)->size, 0x58);
  ASSERT_EQ(arena.resize(a, 0x400, largest), DosError::ok);
  std::vector<McbInfo> c = chain();
  // Growing back used up the gap together with its control block, so two allocated blocks and the
  // free rest remain.
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0].size, 0x400);
  EXPECT_EQ(c[1].data(), b);
}

TEST_F(MemoryArenaTest, ClaimAtTakesExactlyTheRecordedPlace) {
  struct Case {
    std::uint16_t offset;   // control block, paragraphs after the first block
    std::uint16_t size;
    DosError expected;
  };
  // For the last two cases the control block is at 0x1F00 and data starts at 0x1F01: 0xFF
  // paragraphs end at 0x2000, the end of the arena, and 0x100 would end at 0x2001.
  const Case cases[] = {
      {0, 0x100, DosError::ok},            // at the start of the free block
      {0x300, 0x100, DosError::ok},        // in its middle: split before and after
      {0x0F00, 0x00FF, DosError::ok},      // ending exactly at the end of the arena
      {0x0F00, 0x0100, DosError::insufficient_memory},   // one paragraph too far
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.offset);
    arena.format();
    std::uint16_t mcb = static_cast<std::uint16_t>(kFirst + t.offset);
    ASSERT_EQ(arena.claim_at(mcb, t.size, 0x0555), t.expected);
    if (t.expected != DosError::ok) {
      // A refused claim must not have split the free block.
      EXPECT_EQ(chain().size(), 1u);
      continue;
    }
    std::optional<McbInfo> b = arena.block_at(mcb);
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->owner, 0x0555);
    EXPECT_EQ(b->size, t.size);
    EXPECT_EQ(chain().back().end(), kEnd);
  }
}

TEST_F(MemoryArenaTest, ClaimAtRefusesMemoryThatIsInUse) {
  std::uint16_t a = 0, largest = 0;
  ASSERT_EQ(arena.allocate(0x100, 1, a, largest), DosError::ok);
  // The place lies inside the data of the allocated block, so no free block contains it.
  EXPECT_EQ(arena.claim_at(static_cast<std::uint16_t>(a + 0x10), 0x10, 2),
            DosError::insufficient_memory);
}

TEST_F(MemoryArenaTest, BrokenChainIsReportedAndNotWalkedFurther) {
  std::uint16_t a = 0, largest = 0;
  ASSERT_EQ(arena.allocate(0x100, 1, a, largest), DosError::ok);
  // The data ends at a + 0xFF, so the next control block is at a + 0x100. Its signature is now
  // neither 'M' nor 'Z'.
  memory->set_byte(linear(static_cast<std::uint16_t>(a + 0x100), 0), 'X');   // next block
  std::vector<McbInfo> c;
  EXPECT_EQ(arena.walk(c), DosError::memory_trashed);
  EXPECT_EQ(arena.allocate(0x10, 1, a, largest), DosError::memory_trashed);
  // There is no error code to return here, so a broken chain shows as no free memory.
  EXPECT_EQ(arena.largest_free(), 0);
}

TEST_F(MemoryArenaTest, FreeOfANonBlockIsInvalid) {
  std::uint16_t a = 0, largest = 0;
  ASSERT_EQ(arena.allocate(0x100, 1, a, largest), DosError::ok);
  // The address is one paragraph off, so the paragraph below it is data and not a control block of
  // the chain. The real block must keep its owner.
  EXPECT_EQ(arena.free(static_cast<std::uint16_t>(a + 1)), DosError::invalid_block);
  EXPECT_EQ(arena.block_at(a - 1)->owner, 1);
}

}  // namespace
}  // namespace vx::dos
