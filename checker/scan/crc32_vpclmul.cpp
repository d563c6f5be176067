// CRC-32 by carry-less multiplication on 256-bit registers (VPCLMULQDQ): each instruction
// folds two 128-bit lanes, so sixteen lanes (256 bytes a step) are kept in flight with
// eight registers, twice the width of the 128-bit path. The lanes are then folded onto
// four, and those four, 64 bytes that have the CRC of everything before as their own, are
// handed to the 128-bit path for the reduction to 32 bits.
//
// As in crc32_clmul.cpp the instructions are enabled per function (target attribute) and
// chosen at run time by vpclmul_available().

#include "checker/scan/crc32.h"
#include "checker/scan/crc32_fold.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define VX_CRC32_HAVE_VPCLMUL 1
#endif

namespace vx::crc32_path {

#if defined(VX_CRC32_HAVE_VPCLMUL)
namespace {

static_assert(fold_constant(512 + 32) == 0x154442BD4u && fold_constant(512 - 32) == 0x1C6E41596u);

constexpr std::size_t kStep = 256;   // bytes folded per step: 8 registers of 32 bytes

// Folding a lane forward by d bits multiplies its low half by x^(d+32) and its high half by
// x^(d-32); both 128-bit lanes of a register get the same pair. Compile-time values.
struct FoldPair {
  std::uint64_t low, high;
};
constexpr FoldPair fold_pair(int bits) {
  return {fold_constant(bits + 32), fold_constant(bits - 32)};
}
constexpr FoldPair kFold2048 = fold_pair(2048);
constexpr FoldPair kFold1024 = fold_pair(1024);
constexpr FoldPair kFold512 = fold_pair(512);

__attribute__((target("avx2")))
inline __m256i broadcast(FoldPair k) {
  return _mm256_set_epi64x(static_cast<long long>(k.high), static_cast<long long>(k.low),
                           static_cast<long long>(k.high), static_cast<long long>(k.low));
}

__attribute__((target("avx2,vpclmulqdq")))
inline __m256i fold(__m256i lanes, __m256i k, __m256i data) {
  const __m256i lo = _mm256_clmulepi64_epi128(lanes, k, 0x00);
  const __m256i hi = _mm256_clmulepi64_epi128(lanes, k, 0x11);
  return _mm256_xor_si256(_mm256_xor_si256(lo, hi), data);
}

__attribute__((target("avx2")))
inline __m256i load(const unsigned char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Folds `length` bytes (a multiple of kStep, at least kStep) into 64 bytes `out` whose CRC
// from 0 is the running value after those bytes, starting from `crc`.
__attribute__((target("avx2,vpclmulqdq")))
void fold_steps(const unsigned char* p, std::size_t length, std::uint32_t crc,
                unsigned char* out) {
  const __m256i k2048 = broadcast(kFold2048);
  __m256i y[8];
  for (int i = 0; i < 8; ++i) y[i] = load(p + 32 * i);
  y[0] = _mm256_xor_si256(y[0], _mm256_setr_epi32(static_cast<int>(crc), 0, 0, 0, 0, 0, 0, 0));
  p += kStep;
  length -= kStep;
  while (length >= kStep) {
    for (int i = 0; i < 8; ++i) y[i] = fold(y[i], k2048, load(p + 32 * i));
    p += kStep;
    length -= kStep;
  }
  // Sixteen lanes onto eight (1024 bits on), eight onto four (512 bits on).
  const __m256i k1024 = broadcast(kFold1024);
  for (int i = 0; i < 4; ++i) y[i + 4] = fold(y[i], k1024, y[i + 4]);
  const __m256i k512 = broadcast(kFold512);
  y[6] = fold(y[4], k512, y[6]);
  y[7] = fold(y[5], k512, y[7]);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), y[6]);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), y[7]);
}

}  // namespace

bool vpclmul_available() {
  return clmul_available() && __builtin_cpu_supports("avx2") &&
         __builtin_cpu_supports("vpclmulqdq");
}

std::uint32_t vpclmul(const void* buffer, std::size_t length, std::uint32_t crc) {
  const auto* p = static_cast<const unsigned char*>(buffer);
  // Short inputs gain nothing from the wide registers.
  if (length < 2 * kStep) return clmul(p, length, crc);
  const std::size_t steps = length - length % kStep;
  alignas(32) unsigned char lanes[64];
  fold_steps(p, steps, crc, lanes);
  crc = clmul(lanes, sizeof lanes, 0);
  return clmul(p + steps, length - steps, crc);
}

#else  // not x86-64: no wide path

bool vpclmul_available() { return false; }

std::uint32_t vpclmul(const void* buffer, std::size_t length, std::uint32_t crc) {
  return clmul(buffer, length, crc);
}

#endif

}  // namespace vx::crc32_path
