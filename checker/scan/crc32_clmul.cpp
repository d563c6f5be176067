// CRC-32 by carry-less multiplication: the input is folded 4 x 128 bits at a time, then to
// 128, 64 and 32 bits, with a Barrett reduction at the end. Long inputs first go through
// eight lanes (8 x 128 bits folded per step), which keeps more multiplications in flight
// than one 4-lane chain does; the eight lanes are then folded onto four. The fold constants are powers
// of x modulo the polynomial, in the bit-reflected form that the reflected CRC needs.
//
// The instructions are enabled per function (target attribute), never for the whole build,
// so the program still runs on an x86-64 without them; clmul_available() decides at run time.

#include "checker/scan/crc32.h"
#include "checker/scan/crc32_fold.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VX_CRC32_HAVE_CLMUL 1
#endif

namespace vx::crc32_path {

#if defined(VX_CRC32_HAVE_CLMUL)
namespace {


// Folding a 128-bit lane forward by d bits multiplies its low half by x^(d+32) and its high
// half by x^(d-32) (reflected: the halves swap places).
constexpr std::uint64_t kFold1024Lo = fold_constant(1024 + 32);
constexpr std::uint64_t kFold1024Hi = fold_constant(1024 - 32);
constexpr std::uint64_t kFold512Lo = fold_constant(512 + 32);   // 0x154442BD4
constexpr std::uint64_t kFold512Hi = fold_constant(512 - 32);   // 0x1C6E41596
constexpr std::uint64_t kFold128Lo = fold_constant(128 + 32);   // 0x1751997D0
constexpr std::uint64_t kFold128Hi = fold_constant(128 - 32);   // 0x0CCAA009E
constexpr std::uint64_t kFold64 = fold_constant(64);            // 0x163CD6124
static_assert(kFold512Lo == 0x154442BD4u && kFold128Hi == 0x0CCAA009Eu);
// Barrett reduction: the reflected polynomial (33 bits) and the quotient x^64 / P, reflected.
constexpr std::uint64_t kPolyReflected = 0x1DB710641u;
constexpr std::uint64_t kBarrettMu = 0x1F7011641u;

__attribute__((target("pclmul,sse4.1")))
inline __m128i fold(__m128i lane, __m128i k, __m128i data) {
  const __m128i lo = _mm_clmulepi64_si128(lane, k, 0x00);
  const __m128i hi = _mm_clmulepi64_si128(lane, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(lo, hi), data);
}

inline __m128i load(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Needs length >= 64 and a multiple of 16.
__attribute__((target("pclmul,sse4.1")))
std::uint32_t fold_blocks(const unsigned char* p, std::size_t length, std::uint32_t crc) {
  const __m128i k512 = _mm_set_epi64x(static_cast<long long>(kFold512Hi),
                                      static_cast<long long>(kFold512Lo));
  __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = load(p + 16);
  __m128i x3 = load(p + 32);
  __m128i x4 = load(p + 48);
  p += 64;
  length -= 64;

  if (length >= 128) {
    const __m128i k1024 = _mm_set_epi64x(static_cast<long long>(kFold1024Hi),
                                         static_cast<long long>(kFold1024Lo));
    __m128i x5 = load(p);
    __m128i x6 = load(p + 16);
    __m128i x7 = load(p + 32);
    __m128i x8 = load(p + 48);
    p += 64;
    length -= 64;
    while (length >= 128) {
      x1 = fold(x1, k1024, load(p));
      x2 = fold(x2, k1024, load(p + 16));
      x3 = fold(x3, k1024, load(p + 32));
      x4 = fold(x4, k1024, load(p + 48));
      x5 = fold(x5, k1024, load(p + 64));
      x6 = fold(x6, k1024, load(p + 80));
      x7 = fold(x7, k1024, load(p + 96));
      x8 = fold(x8, k1024, load(p + 112));
      p += 128;
      length -= 128;
    }
    x1 = fold(x1, k512, x5);
    x2 = fold(x2, k512, x6);
    x3 = fold(x3, k512, x7);
    x4 = fold(x4, k512, x8);
  }

  while (length >= 64) {
    x1 = fold(x1, k512, load(p));
    x2 = fold(x2, k512, load(p + 16));
    x3 = fold(x3, k512, load(p + 32));
    x4 = fold(x4, k512, load(p + 48));
    p += 64;
    length -= 64;
  }

  const __m128i k128 = _mm_set_epi64x(static_cast<long long>(kFold128Hi),
                                      static_cast<long long>(kFold128Lo));
  x1 = fold(x1, k128, x2);
  x1 = fold(x1, k128, x3);
  x1 = fold(x1, k128, x4);
  while (length >= 16) {
    x1 = fold(x1, k128, load(p));
    p += 16;
    length -= 16;
  }

  // 128 -> 64 bits: the low half times x^96, added to the high half.
  const __m128i mask32 = _mm_setr_epi32(-1, 0, -1, 0);
  __m128i t = _mm_clmulepi64_si128(x1, k128, 0x10);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), t);
  // 64 -> 32 bits (plus the 32 bits still to reduce): the low word times x^64.
  const __m128i k64 = _mm_cvtsi64_si128(static_cast<long long>(kFold64));
  t = _mm_srli_si128(x1, 4);
  x1 = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k64, 0x00);
  x1 = _mm_xor_si128(x1, t);
  // Barrett: q = (low 32 bits * mu) low 32 bits; crc = high word of (value ^ q * P).
  const __m128i poly = _mm_set_epi64x(static_cast<long long>(kBarrettMu),
                                      static_cast<long long>(kPolyReflected));
  t = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), poly, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), poly, 0x00);
  x1 = _mm_xor_si128(x1, t);
  return static_cast<std::uint32_t>(_mm_extract_epi32(x1, 1));
}

}  // namespace

bool clmul_available() {
  return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}

std::uint32_t clmul(const void* buffer, std::size_t length, std::uint32_t crc) {
  const auto* p = static_cast<const unsigned char*>(buffer);
  if (length < 64) return slicing8(p, length, crc);
  const std::size_t blocks = length & ~std::size_t{15};
  crc = fold_blocks(p, blocks, crc);
  return slicing8(p + blocks, length - blocks, crc);
}

#else  // not x86: no carry-less path

bool clmul_available() { return false; }

std::uint32_t clmul(const void* buffer, std::size_t length, std::uint32_t crc) {
  return slicing8(buffer, length, crc);
}

#endif

}  // namespace vx::crc32_path
