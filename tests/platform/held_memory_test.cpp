// Where a held stream keeps its blocks: slabs mapped through the host seam (huge pages advised
// when the stream will likely fill one), the ordinary allocator when the host refuses the
// mapping, a refused advice ignored, dropped slots taken again rather than new slabs, and the
// slabs of a closed stream cached for the next one. Each case runs random transfers against
// an in-memory model of the file. The cache is emptied before and after each test, so the
// mappings each test counts are its own.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "platform/file_stream.h"
#include "platform/held_slab.h"
#include "platform/host_calls.h"
#include "tests/support/temp_drive.h"

namespace vx {
namespace {

constexpr std::size_t kSlab = std::size_t{2} << 20;

// Counts the memory calls and keeps the bytes still mapped; refuses mmap from the Nth call on
// (0: never) and every madvise when asked.
class MappingHost : public ForwardingHostCalls {
 public:
  MappingHost(int refuse_mmap_from, bool refuse_madvise)
      : ForwardingHostCalls(posix_host()),
        refuse_mmap_from_(refuse_mmap_from),
        refuse_madvise_(refuse_madvise) {}
  void* mmap(void* a, size_t l, int p, int f, int fd, off_t o) override {
    ++mmaps;
    if (refuse_mmap_from_ != 0 && mmaps >= refuse_mmap_from_) {
      errno = ENOMEM;
      return MAP_FAILED;
    }
    void* got = ForwardingHostCalls::mmap(a, l, p, f, fd, o);
    if (got != MAP_FAILED) mapped += l;
    return got;
  }
  int munmap(void* a, size_t l) override {
    const int result = ForwardingHostCalls::munmap(a, l);
    if (result == 0) mapped -= l;
    return result;
  }
  int madvise(void* a, size_t l, int advice) override {
    ++madvises;
    EXPECT_EQ(advice, MADV_HUGEPAGE);
    EXPECT_EQ(l, kSlab);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % kSlab, 0u) << "a slab is aligned to 2 MiB";
    if (refuse_madvise_) {
      errno = EINVAL;
      return -1;
    }
    return ForwardingHostCalls::madvise(a, l, advice);
  }
  int mmaps = 0;
  int madvises = 0;
  std::size_t mapped = 0;

 private:
  int refuse_mmap_from_;
  bool refuse_madvise_;
};

struct Case {
  const char* name;
  std::size_t limit;
  int refuse_mmap_from;
  bool refuse_madvise;
};

class HeldMemory : public test::TempDrive, public ::testing::WithParamInterface<Case> {
 protected:
  // Random reads and writes all over a file that needs several slabs (and past its end),
  // checked against a model; then the file itself after the close.
  void run_against_model(std::size_t file_size, int steps, MappingHost& host_calls) {
    const Case& c = GetParam();
    std::string model(file_size, '\0');
    for (std::size_t i = 0; i < file_size; ++i) model[i] = static_cast<char>(i * 131 + i / 4096);
    write_file("C:\\M.BIN", model);
    HeldSlab::release_cached();
    {
      HostCallsScope scope(host_calls);
      FileStream f;
      ASSERT_EQ(f.open("C:\\M.BIN", OpenMode::update, Share::deny_read_write), DosError::ok);
      HeldChanges policy;
      policy.memory_limit = c.limit;
      ASSERT_TRUE(f.hold_changes(policy));
      unsigned seed = 99;
      auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFFFF;
      };
      for (int step = 0; step < steps; ++step) {
        const unsigned kind = next() % 100;
        std::size_t size = kind < 50 ? 1 + next() % 8 : 4 + next() % 600;
        if (kind >= 97) size = 40000 + next() % 90000;   // a long read or write: read-ahead
        std::size_t at = next() % (model.size() + 16);
        if (kind % 41 == 0) at = model.size() + next() % 9000;
        ASSERT_TRUE(f.seek(static_cast<std::int64_t>(at)));
        if (next() % 2) {
          std::string bytes(size, '\0');
          for (char& b : bytes) b = static_cast<char>(next());
          ASSERT_EQ(f.write(bytes), size) << c.name << " step " << step;
          if (at + size > model.size()) model.resize(at + size, '\0');
          model.replace(at, size, bytes);
        } else {
          std::string got(size, '\0');
          const std::size_t n = f.read(got.data(), size);
          const std::size_t want = at >= model.size() ? 0 : std::min(size, model.size() - at);
          ASSERT_EQ(n, want) << c.name << " step " << step;
          ASSERT_EQ(got.substr(0, n), model.substr(std::min(at, model.size()), want))
              << c.name << " step " << step;
        }
      }
      // A read of the whole file front to back: read-ahead into slots taken again.
      ASSERT_TRUE(f.seek(0));
      std::string all(model.size(), '\0');
      ASSERT_EQ(f.read(all.data(), all.size()), model.size());
      ASSERT_TRUE(all == model) << c.name;
      ASSERT_FALSE(f.error()) << c.name;
      ASSERT_EQ(f.close(), DosError::ok);
      HeldSlab::release_cached();
    }
    EXPECT_TRUE(read_file("C:\\M.BIN") == model) << c.name;
  }
};

TEST_P(HeldMemory, TransfersMatchAModelWhereverTheBlocksLive) {
  const Case& c = GetParam();
  MappingHost calls(c.refuse_mmap_from, c.refuse_madvise);
  run_against_model(5 * kSlab / 2, 4000, calls);   // 1280 blocks: three slabs when all held
  EXPECT_GT(calls.mmaps, 0) << c.name;
  EXPECT_EQ(calls.mapped, 0u) << c.name << ": every mapping is given back";
  const bool huge = c.limit >= kSlab;
  if (c.refuse_mmap_from == 1) {
    EXPECT_EQ(calls.madvises, 0) << c.name << ": ordinary memory is not advised";
  } else if (huge) {
    EXPECT_GT(calls.madvises, 0) << c.name;
  } else {
    EXPECT_EQ(calls.madvises, 0) << c.name << ": no huge page under a small limit";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeldMemory,
    ::testing::Values(Case{"mapped", std::size_t{64} << 20, 0, false},
                      Case{"madvise_refused", std::size_t{64} << 20, 0, true},
                      Case{"mmap_refused", std::size_t{64} << 20, 1, false},
                      Case{"mmap_refused_after_the_first_slab", std::size_t{64} << 20, 2, false},
                      Case{"small_limit_mapped", 8 * 4096, 0, false},
                      Case{"small_limit_mmap_refused", 8 * 4096, 1, false}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Under a small limit the stream loads and drops blocks over and over; the slots of dropped
// blocks are taken again, so the blocks never need more than their first slab, however many
// loads there are, and read-ahead and write-back gather nothing anywhere else.
class HeldSlots : public test::TempDrive {};

TEST_F(HeldSlots, DroppedSlotsAreTakenAgainUnderASmallLimit) {
  const std::size_t file_size = 3 * kSlab;   // 1536 blocks, three slabs' worth
  std::string model(file_size, '\0');
  for (std::size_t i = 0; i < file_size; ++i) model[i] = static_cast<char>(i * 7 + i / 4096);
  write_file("C:\\S.BIN", model);
  MappingHost calls(0, false);
  int write_backs = 0;
  HeldSlab::release_cached();
  {
    HostCallsScope scope(calls);
    FileStream f;
    ASSERT_EQ(f.open("C:\\S.BIN", OpenMode::update, Share::deny_read_write), DosError::ok);
    HeldChanges policy;
    policy.memory_limit = 16 * 4096;
    policy.before_write_back = [&] { return ++write_backs > 0; };
    ASSERT_TRUE(f.hold_changes(policy));
    unsigned seed = 5;
    auto next = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 8) & 0xFFFFFF;
    };
    // Three passes over every block, each pass in a different order, writing some.
    for (int pass = 0; pass < 3; ++pass) {
      for (std::size_t b = 0; b < file_size / 4096; ++b) {
        const std::size_t block = (b * 577 + static_cast<std::size_t>(pass) * 31) % (file_size / 4096);
        const std::size_t at = block * 4096 + next() % 4000;
        ASSERT_TRUE(f.seek(static_cast<std::int64_t>(at)));
        if (next() % 3 == 0) {
          const std::string bytes(1 + next() % 90, static_cast<char>(next()));
          ASSERT_EQ(f.write(bytes), bytes.size());
          model.replace(at, bytes.size(), bytes);
        } else {
          char got[64];
          ASSERT_EQ(f.read(got, sizeof got), sizeof got);
          ASSERT_EQ(std::string(got, sizeof got), model.substr(at, sizeof got))
              << "pass " << pass << " block " << block;
        }
      }
    }
    ASSERT_EQ(f.close(), DosError::ok);
    HeldSlab::release_cached();
  }
  EXPECT_GT(write_backs, 100) << "the limit forced many write-backs and drops";
  EXPECT_EQ(calls.mmaps, 1) << "one slab for the blocks and nothing else";
  EXPECT_EQ(calls.mapped, 0u);
  EXPECT_TRUE(read_file("C:\\S.BIN") == model);
}

// A stream opened after another closed takes the closed one's slabs from the cache: the
// second stream, doing the same as the first, maps nothing, and works on its own file's
// bytes, not the first one's.
TEST_F(HeldSlots, AClosedStreamsSlabsServeTheNextStream) {
  const std::size_t size = 3 * 4096 * 512 / 2;   // two slabs' worth of blocks
  std::string files[2] = {std::string(size, 'a'), std::string(size, '\0')};
  for (std::size_t i = 0; i < size; ++i) files[1][i] = static_cast<char>(i * 13 + 1);
  write_file("C:\\F0.BIN", files[0]);
  write_file("C:\\F1.BIN", files[1]);
  MappingHost calls(0, false);
  HeldSlab::release_cached();
  int mapped_by_the_first = 0;
  {
    HostCallsScope scope(calls);
    for (int k = 0; k < 2; ++k) {
      std::string& model = files[k];
      FileStream f;
      ASSERT_EQ(f.open(k == 0 ? "C:\\F0.BIN" : "C:\\F1.BIN", OpenMode::update,
                       Share::deny_read_write),
                DosError::ok);
      ASSERT_TRUE(f.hold_changes({}));
      // Piece by piece from the back (single loads and read-ahead), then a long change that
      // the write-back gathers.
      std::string got(size, '\0');
      for (std::size_t at = size; at > 0;) {
        const std::size_t n = std::min<std::size_t>(at, 10000);
        at -= n;
        ASSERT_TRUE(f.seek(static_cast<std::int64_t>(at)));
        ASSERT_EQ(f.read(got.data() + at, n), n);
      }
      EXPECT_TRUE(got == model) << "file " << k;
      const std::string change(70000, static_cast<char>('x' + k));
      ASSERT_TRUE(f.seek(5000));
      ASSERT_EQ(f.write(change), change.size());
      model.replace(5000, change.size(), change);
      ASSERT_EQ(f.close(), DosError::ok);
      if (k == 0) mapped_by_the_first = calls.mmaps;
    }
    HeldSlab::release_cached();
  }
  EXPECT_GT(mapped_by_the_first, 0);
  EXPECT_EQ(calls.mmaps, mapped_by_the_first) << "the second stream mapped nothing new";
  EXPECT_EQ(calls.mapped, 0u);
  EXPECT_TRUE(read_file("C:\\F0.BIN") == files[0]);
  EXPECT_TRUE(read_file("C:\\F1.BIN") == files[1]);
}

}  // namespace
}  // namespace vx
