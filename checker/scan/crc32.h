#pragma once
// CRC-32 of ZIP and IEEE 802.3: the reflected CRC with polynomial 0xEDB88320.
//
// crc32_update is the running step only. It neither sets the starting value nor inverts the
// result, so a whole checksum is
//     crc32_update(data, n, 0xFFFFFFFF) ^ 0xFFFFFFFF
// and a long input may be fed in pieces of any length with the same result. The nine bytes
// "123456789" give 0xCBF43926 that way, and no bytes give 0.
//
// Every length is accepted, 0 included (the value comes back unchanged). The buffer is only
// read, never kept. Nothing can fail.

#include <cstddef>
#include <cstdint>

#include "checker/scan/crc32_table.h"   // kCrc32Table, the byte table of the step

namespace vx {

inline constexpr std::uint32_t kCrc32Start = 0xFFFFFFFFu;   // starting value of a checksum
inline constexpr std::uint32_t kCrc32Final = 0xFFFFFFFFu;   // xor-ed into the last value

std::uint32_t crc32_update(const void* buffer, std::size_t length, std::uint32_t crc);

// The implementations behind crc32_update, open to tests and benchmarks. All give the same
// value for the same input; crc32_update picks the fastest one the processor can run.
namespace crc32_path {

// One table look-up, one shift and two exclusive-ors per byte: the reference.
std::uint32_t bytewise(const void* buffer, std::size_t length, std::uint32_t crc);
// Eight bytes per step through eight derived tables; any x86-64 (or other) processor.
std::uint32_t slicing8(const void* buffer, std::size_t length, std::uint32_t crc);
// Carry-less multiplication (PCLMULQDQ): 4 x 128 bits folded in parallel, then Barrett
// reduction. Only to be called when clmul_available() says so.
std::uint32_t clmul(const void* buffer, std::size_t length, std::uint32_t crc);
// True when the processor running this program has PCLMULQDQ and SSE4.1.
bool clmul_available();
// The same folding on 256-bit registers (VPCLMULQDQ, AVX2): 16 x 128 bits per step. Only to
// be called when vpclmul_available() says so.
std::uint32_t vpclmul(const void* buffer, std::size_t length, std::uint32_t crc);
// True when the processor running this program has VPCLMULQDQ, AVX2 and what clmul needs.
bool vpclmul_available();

}  // namespace crc32_path
}  // namespace vx
