// GrowingBuffer: bytes kept across growth whatever memory backs them, and a host that refuses
// the mapping, its growth or its faulting-in changes nothing but speed.
#include "platform/growing_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/host_calls.h"

namespace vx {
namespace {

// Refuses the calls it is told to, and counts them.
class RefusingHost : public ForwardingHostCalls {
 public:
  // Each flag set to false refuses one kind of call; everything else, unmapping included, goes on
  // to the real host.
  RefusingHost(bool mmap_ok, bool mremap_ok, bool madvise_ok)
      : ForwardingHostCalls(posix_host()), mmap_ok_(mmap_ok), mremap_ok_(mremap_ok),
        madvise_ok_(madvise_ok) {}
  void* mmap(void* a, size_t l, int p, int f, int fd, off_t o) override {
    // Counted before the decision, so a refused attempt shows in the total too.
    ++mmaps;
    return mmap_ok_ ? ForwardingHostCalls::mmap(a, l, p, f, fd, o) : MAP_FAILED;
  }
  void* mremap(void* a, size_t o, size_t n, int f) override {
    ++mremaps;
    return mremap_ok_ ? ForwardingHostCalls::mremap(a, o, n, f) : MAP_FAILED;
  }
  int madvise(void* a, size_t l, int advice) override {
    return madvise_ok_ ? ForwardingHostCalls::madvise(a, l, advice) : -1;
  }
  int mmaps = 0;
  int mremaps = 0;

 private:
  bool mmap_ok_, mremap_ok_, madvise_ok_;
};

// The `i >> 9` term raises the value by one every 512 bytes: pattern(0) is 0, pattern(512) is 1.
// Without it the bytes would repeat every 256, and a page copied to the wrong place would still
// match.
std::uint8_t pattern(std::size_t i) { return static_cast<std::uint8_t>((i * 131 + (i >> 9)) & 0xFF); }

// Appends `total` patterned bytes in pieces of varied length, then checks every byte.
void fill_and_check(GrowingBuffer& buffer, std::size_t total) {
  std::vector<std::uint8_t> piece;
  std::size_t written = 0;
  // Steps run 1, 8, 57, 400, 2801, 9635 and never pass 9973, so growth falls at uneven points
  // within a piece; the min trims the last piece to land exactly on `total`.
  for (std::size_t step = 1; written < total; step = step * 7 % 9973 + 1) {
    const std::size_t n = std::min(step, total - written);
    piece.resize(n);
    for (std::size_t i = 0; i < n; ++i) piece[i] = pattern(written + i);
    ASSERT_TRUE(buffer.append(piece.data(), n));
    written += n;
  }
  ASSERT_EQ(buffer.size(), total);
  for (std::size_t i = 0; i < total; ++i) ASSERT_EQ(buffer.data()[i], pattern(i)) << "byte " << i;
}

struct HostCase {
  const char* name;
  bool mmap_ok, mremap_ok, madvise_ok;
};

class GrowingBufferHosts : public ::testing::TestWithParam<HostCase> {};

TEST_P(GrowingBufferHosts, KeepsEveryByteThroughManyDoublings) {
  const HostCase& c = GetParam();
  RefusingHost calls(c.mmap_ok, c.mremap_ok, c.madvise_ok);
  HostCallsScope scope(calls);
  // Declared after the scope, so it is destroyed first and releases its memory while this host is
  // still in place.
  GrowingBuffer buffer;
  fill_and_check(buffer, 5 * 1024 * 1024 + 17);   // 256 KiB doubled five times over
  EXPECT_GE(buffer.capacity(), buffer.size());
  // Memory that did not come from mmap must never be handed to mremap.
  if (!c.mmap_ok) {
    EXPECT_EQ(calls.mremaps, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(, GrowingBufferHosts,
                         ::testing::Values(HostCase{"AllGranted", true, true, true},
                                           HostCase{"NoMapping", false, true, true},
                                           HostCase{"NoRemap", true, false, true},
                                           HostCase{"NoFaultingIn", true, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GrowingBuffer, GrowsInPlaceOrByMovingWithoutANewMappingPerStep) {
  RefusingHost calls(true, true, true);
  HostCallsScope scope(calls);
  GrowingBuffer buffer;
  fill_and_check(buffer, 3 * 1024 * 1024);
  // Growing by a fresh mapping and a copy would keep the bytes as well, but would raise this
  // count.
  EXPECT_EQ(calls.mmaps, 1);      // one mapping, lengthened since
  EXPECT_GE(calls.mremaps, 3);    // 256 KiB -> 4 MiB
}

TEST(GrowingBuffer, ClearKeepsTheMemoryAndShrinkDropsTheTail) {
  GrowingBuffer buffer;
  fill_and_check(buffer, 300000);
  // Taken before the shrink, so the comparison below covers both shrink and clear.
  const std::size_t capacity = buffer.capacity();
  buffer.shrink(1000);
  EXPECT_EQ(buffer.size(), 1000u);
  EXPECT_EQ(buffer.data()[999], pattern(999));
  buffer.shrink(5000);   // never longer
  EXPECT_EQ(buffer.size(), 1000u);
  buffer.clear();
  EXPECT_TRUE(buffer.empty());
  EXPECT_EQ(buffer.capacity(), capacity);
  fill_and_check(buffer, 1000);
}

TEST(GrowingBuffer, AnImpossibleGrowthFailsAndLeavesTheBytes) {
  GrowingBuffer buffer;
  ASSERT_TRUE(buffer.append("abc", 3));
  // Added to the 3 bytes held, this count wraps round to 1 in 64 bits; the next one does not wrap
  // but is more than a process can map.
  EXPECT_EQ(buffer.grow(static_cast<std::size_t>(-1) - 1), nullptr);
  EXPECT_EQ(buffer.grow(std::size_t{1} << 62), nullptr);
  ASSERT_EQ(buffer.size(), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()), 3), "abc");
}

TEST(GrowingBuffer, AMovedBufferOwnsTheBytes) {
  GrowingBuffer a;
  fill_and_check(a, 400000);
  GrowingBuffer b(std::move(a));
  // The source must let go of the pointer, or both destructors would release the same memory.
  EXPECT_EQ(a.size(), 0u);
  EXPECT_EQ(a.data(), nullptr);
  ASSERT_EQ(b.size(), 400000u);
  EXPECT_EQ(b.data()[399999], pattern(399999));
  GrowingBuffer c;
  // Gives `c` memory of its own, so the assignment has something to replace.
  ASSERT_TRUE(c.append("x", 1));
  c = std::move(b);
  EXPECT_EQ(c.size(), 400000u);
}

}  // namespace
}  // namespace vx
