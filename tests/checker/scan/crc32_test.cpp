// CRC-32: the literal table, known answers, and every implementation against the plain
// table step over all short lengths, random contents, unaligned starts and split inputs.

#include "checker/scan/crc32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace vx {
namespace {

// Bit at a time from the polynomial alone: an oracle that shares nothing with the table.
std::uint32_t crc32_bitwise(const unsigned char* p, std::size_t n, std::uint32_t crc) {
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int b = 0; b < 8; ++b) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return crc;
}

std::vector<unsigned char> random_bytes(std::size_t n, std::uint32_t seed) {
  std::mt19937 gen(seed);
  std::vector<unsigned char> v(n);
  for (auto& b : v) b = static_cast<unsigned char>(gen());
  return v;
}

struct Path {
  const char* name;
  std::uint32_t (*step)(const void*, std::size_t, std::uint32_t);
  bool needs_clmul;
};

const Path kPaths[] = {
    {"crc32_update", &crc32_update, false},
    {"bytewise", &crc32_path::bytewise, false},
    {"slicing8", &crc32_path::slicing8, false},
    {"clmul", &crc32_path::clmul, true},
    {"vpclmul", &crc32_path::vpclmul, true},
};

void PrintTo(const Path& path, std::ostream* os) { *os << path.name; }

class Crc32PathTest : public ::testing::TestWithParam<Path> {
 protected:
  void SetUp() override {
    if (GetParam().needs_clmul && !crc32_path::clmul_available()) {
      GTEST_SKIP() << "this processor has no PCLMULQDQ";
    }
    if (GetParam().step == &crc32_path::vpclmul && !crc32_path::vpclmul_available()) {
      GTEST_SKIP() << "this processor has no VPCLMULQDQ";
    }
  }
  std::uint32_t run(const void* p, std::size_t n, std::uint32_t crc) {
    return GetParam().step(p, n, crc);
  }
};

TEST(Crc32Table, IsTheReflectedTableOfThePolynomial) {
  for (unsigned i = 0; i < 256; ++i) {
    const unsigned char byte = static_cast<unsigned char>(i);
    // One byte through a register of zeros leaves exactly the table entry of that byte.
    EXPECT_EQ(kCrc32Table[i], crc32_bitwise(&byte, 1, 0)) << "entry " << i;
  }
}

TEST_P(Crc32PathTest, KnownAnswers) {
  struct Case {
    std::string_view text;
    std::uint32_t crc;
  };
  // Published check values of the CRC-32 of ZIP and IEEE 802.3.
  const Case cases[] = {
      {"", 0x00000000u},
      {"a", 0xE8B7BE43u},
      {"abc", 0x352441C2u},
      {"123456789", 0xCBF43926u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.text.data(), c.text.size(), kCrc32Start) ^ kCrc32Final, c.crc)
        << '"' << c.text << '"';
  }
}

TEST_P(Crc32PathTest, KnownAnswerOverLongInputOfOneByte) {
  // 1 MiB of 0xFF bytes, long enough for every folding stage; checked by the bitwise oracle.
  const std::vector<unsigned char> data((1u << 20) + 13, 0xFF);
  EXPECT_EQ(run(data.data(), data.size(), kCrc32Start),
            crc32_bitwise(data.data(), data.size(), kCrc32Start));
}

TEST_P(Crc32PathTest, EveryLengthUpTo300MatchesTheTableStep) {
  const auto data = random_bytes(300, 1);
  const std::uint32_t starts[] = {0u, kCrc32Start, 0x12345678u};
  for (std::uint32_t start : starts) {
    for (std::size_t n = 0; n <= data.size(); ++n) {
      ASSERT_EQ(run(data.data(), n, start), crc32_bitwise(data.data(), n, start))
          << "length " << n << " start " << start;
    }
  }
}

// The wide paths fold 64, 128 or 256 bytes a step and leave the rest to narrower ones:
// every length across several steps, from several starts.
TEST_P(Crc32PathTest, EveryLengthFrom500To1300MatchesTheTableStep) {
  const auto data = random_bytes(1300 + 7, 5);
  for (std::size_t offset : {0u, 7u}) {
    for (std::size_t n = 500; n <= 1300; ++n) {
      ASSERT_EQ(run(data.data() + offset, n, 0x9ABCDEF0u),
                crc32_path::bytewise(data.data() + offset, n, 0x9ABCDEF0u))
          << "offset " << offset << " length " << n;
    }
  }
}

TEST_P(Crc32PathTest, UnalignedStartsAndRandomLengths) {
  const auto data = random_bytes(70000, 2);
  std::mt19937 gen(3);
  for (int round = 0; round < 200; ++round) {
    const std::size_t offset = gen() % 64;
    const std::size_t n = gen() % (data.size() - offset);
    const std::uint32_t start = static_cast<std::uint32_t>(gen());
    ASSERT_EQ(run(data.data() + offset, n, start),
              crc32_path::bytewise(data.data() + offset, n, start))
        << "offset " << offset << " length " << n;
  }
}

TEST_P(Crc32PathTest, PiecesGiveTheSameValueAsTheWhole) {
  const auto data = random_bytes(5000, 4);
  const std::uint32_t whole = crc32_path::bytewise(data.data(), data.size(), kCrc32Start);
  const std::size_t splits[] = {0, 1, 7, 15, 16, 17, 63, 64, 65, 1000, 4096, 4999, 5000};
  for (std::size_t split : splits) {
    std::uint32_t crc = run(data.data(), split, kCrc32Start);
    crc = run(data.data() + split, data.size() - split, crc);
    EXPECT_EQ(crc, whole) << "split at " << split;
  }
}

TEST_P(Crc32PathTest, LengthsPastSixteenBitsAreTakenWhole) {
  // A DOS count stopped at 65535 bytes per call; here any length is one call.
  const auto data = random_bytes(65536 * 3 + 5, 5);
  EXPECT_EQ(run(data.data(), data.size(), kCrc32Start),
            crc32_path::bytewise(data.data(), data.size(), kCrc32Start));
}

INSTANTIATE_TEST_SUITE_P(AllPaths, Crc32PathTest, ::testing::ValuesIn(kPaths),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx
