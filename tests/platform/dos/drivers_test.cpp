/*
 * Exercises the expanded and extended memory drivers on top of an emulated real-mode memory.
 * Expanded pages are reached by mapping them into windows of a page frame and then touching
 * ordinary memory, while extended blocks are reached only by copying with move. Each test creates
 * its own RealMemory first, because the driver is built on a reference to it. Both drivers also
 * have a countdown field that makes a chosen later call fail.
 */
#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <vector>

#include "platform/dos/expanded_memory.h"
#include "platform/dos/extended_memory.h"

namespace vx::dos {
namespace {

constexpr std::uint16_t kFrame = 0xE000;

TEST(ExpandedMemory, AllocationChecksTotalAndFreePages) {
  auto memory = std::make_unique<RealMemory>();
  ExpandedMemory ems(*memory, kFrame, 10);
  std::uint16_t h1 = 0, h2 = 0;
  EXPECT_EQ(ems.allocate(0, h1), kEmsZeroPages);
  EXPECT_EQ(ems.allocate(11, h1), kEmsMoreThanTotal);
  ASSERT_EQ(ems.allocate(6, h1), kEmsOk);
  EXPECT_EQ(ems.free_pages(), 4);
  // Five pages are within the total of 10 but above the 4 still free, which has an error code of
  // its own.
  EXPECT_EQ(ems.allocate(5, h2), kEmsMoreThanFree);
  ASSERT_EQ(ems.allocate(4, h2), kEmsOk);
  EXPECT_NE(h1, h2);
  EXPECT_EQ(ems.deallocate(h1), kEmsOk);
  EXPECT_EQ(ems.deallocate(h1), kEmsInvalidHandle);
  // The second handle still holds its 4 pages, so only the first one's 6 are free again.
  EXPECT_EQ(ems.free_pages(), 6);
}

TEST(ExpandedMemory, PagesKeepWhatWasWrittenThroughTheFrame) {
  auto memory = std::make_unique<RealMemory>();
  ExpandedMemory ems(*memory, kFrame, 8);
  std::uint16_t h = 0;
  ASSERT_EQ(ems.allocate(3, h), kEmsOk);
  std::uint32_t window0 = linear(kFrame, 0);
  // All three pages pass through window 0, so each new mapping must first save the bytes of the
  // page it replaces.
  for (std::uint16_t page = 0; page < 3; ++page) {
    ASSERT_EQ(ems.map(h, 0, page), kEmsOk);
    memory->fill(window0, kEmsPageSize, static_cast<std::uint8_t>(0x40 + page));
  }
  // Page 2 is still in window 0; page 0 comes back through window 3.
  ASSERT_EQ(ems.map(h, 3, 0), kEmsOk);
  // The first and last bytes of window 3 show that the whole page came back.
  EXPECT_EQ(memory->byte(linear(kFrame, 0) + 3 * kEmsPageSize), 0x40);
  EXPECT_EQ(memory->byte(linear(kFrame, 0) + 4 * kEmsPageSize - 1), 0x40);
  ASSERT_EQ(ems.map(h, 0, 1), kEmsOk);
  EXPECT_EQ(memory->byte(window0 + 100), 0x41);
  ASSERT_EQ(ems.map(h, 0, 0xFFFF), kEmsOk);   // unmapping keeps the page's bytes
  ASSERT_EQ(ems.map(h, 1, 1), kEmsOk);
  EXPECT_EQ(memory->byte(window0 + kEmsPageSize + 5), 0x41);
}

TEST(ExpandedMemory, MapRejectsBadArguments) {
  auto memory = std::make_unique<RealMemory>();
  ExpandedMemory ems(*memory, kFrame, 8);
  std::uint16_t h = 0;
  ASSERT_EQ(ems.allocate(2, h), kEmsOk);
  // With two pages allocated, logical pages 0 and 1 exist; the frame has windows 0 to 3.
  EXPECT_EQ(ems.map(h, 0, 2), kEmsLogicalRange);
  EXPECT_EQ(ems.map(h, 4, 0), kEmsPhysicalRange);
  EXPECT_EQ(ems.map(static_cast<std::uint16_t>(h + 7), 0, 0), kEmsInvalidHandle);
  // The count includes the failing call: the first map works, the second fails, and the third
  // works again because the failure happens once.
  ems.fail_map_after = 2;
  EXPECT_EQ(ems.map(h, 0, 0), kEmsOk);
  EXPECT_EQ(ems.map(h, 0, 1), kEmsInternal);
  EXPECT_EQ(ems.map(h, 0, 1), kEmsOk);
}

TEST(ExtendedMemory, AllocateFreeAndSize) {
  auto memory = std::make_unique<RealMemory>();
  ExtendedMemory xms(*memory, 100);
  std::uint16_t h = 0;
  EXPECT_EQ(xms.allocate(101, h), kXmsAllAllocated);
  ASSERT_EQ(xms.allocate(60, h), kXmsOk);
  EXPECT_EQ(xms.free_kb(), 40u);
  EXPECT_EQ(xms.free(h), kXmsOk);
  EXPECT_EQ(xms.free(h), kXmsInvalidHandle);
  EXPECT_EQ(xms.free_kb(), 100u);
}

TEST(ExtendedMemory, MoveRoundTripsConventionalMemory) {
  auto memory = std::make_unique<RealMemory>();
  ExtendedMemory xms(*memory, 64);
  std::uint16_t h = 0;
  ASSERT_EQ(xms.allocate(5, h), kXmsOk);
  std::vector<std::uint8_t> pattern(4096);
  // Values are cut to a byte when stored, so 0 to 255 repeats sixteen times.
  std::iota(pattern.begin(), pattern.end(), 0);
  ASSERT_TRUE(memory->write(linear(0x2000, 0x10), pattern));
  // Conventional memory is named by handle 0 and a segment:offset pointer.
  ASSERT_EQ(xms.move({4096, 0, 0x20000010u, h, 512}), kXmsOk);
  // The source is cleared and the data returns at another segment, so a match can only come from
  // the extended block.
  memory->fill(linear(0x2000, 0x10), 4096, 0);
  ASSERT_EQ(xms.move({4096, h, 512, 0, 0x30000000u}), kXmsOk);
  std::vector<std::uint8_t> back(4096);
  ASSERT_TRUE(memory->read(linear(0x3000, 0), back));
  EXPECT_EQ(back, pattern);
}

TEST(ExtendedMemory, MoveRejectsBadArguments) {
  auto memory = std::make_unique<RealMemory>();
  ExtendedMemory xms(*memory, 64);
  std::uint16_t h = 0;
  ASSERT_EQ(xms.allocate(1, h), kXmsOk);
  struct Case {
    XmsMove move;
    std::uint8_t expected;
  };
  // The block holds 1 KB. An odd length is refused, 1024 bytes from offset 2 would end at 1026,
  // and 2048 bytes are more than the block has.
  const Case cases[] = {
      {{3, 0, 0, h, 0}, kXmsInvalidLength},
      {{2, 0, 0, static_cast<std::uint16_t>(h + 1), 0}, kXmsInvalidDestHandle},
      {{2, static_cast<std::uint16_t>(h + 1), 0, 0, 0}, kXmsInvalidSourceHandle},
      {{1024, 0, 0, h, 2}, kXmsInvalidDestOffset},
      {{2048, h, 0, 0, 0}, kXmsInvalidSourceOffset},
      {{1024, 0, 0, h, 0}, kXmsOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.move.length);
    EXPECT_EQ(xms.move(c.move), c.expected);
  }
  // The next call fails although its length, handles and offsets are valid.
  xms.fail_move_after = 1;
  EXPECT_EQ(xms.move({2, 0, 0, h, 0}), kXmsParity);
}

}  // namespace
}  // namespace vx::dos
