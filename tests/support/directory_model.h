#pragma once
// When the directory of a store doubles, worked out from the keys alone, without the store.
//
// A bucket splits when a 51st key comes to it, and its keys share their low L bits; the
// directory doubles from depth d - 1 to d when it must split a bucket that uses all d - 1
// bits, that is when, for the first time, 51 stored keys share their low d - 1 bits (keys
// that share fewer bits have been split apart already). So the doubling to depth d is made
// by the insertion of the first key that is the 51st of its class of low d - 1 bits, with the
// keys before it stored. Header-only: the tests and the benchmarks both use it.

#include <cstdint>
#include <vector>

namespace vx::test {

// Distinct keys that look random: a bijection of 32 bits (the finaliser of MurmurHash3)
// applied to i + a seed's offset, so no key repeats among the first 2^32.
inline std::uint32_t model_key(std::uint64_t seed, std::uint64_t i) {
  auto h = static_cast<std::uint32_t>(i + seed * 0x9E3779B9u);
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}

// doublings[d - 1]: how many keys the store holds when the insertion of key number
// doublings[d - 1] (counted from 0) doubles the directory to depth d, for every doubling
// that the first `keys` keys of `seed` make (the list ends where they make no more).
inline std::vector<std::int64_t> model_doublings(std::uint64_t seed, std::int64_t keys) {
  std::vector<std::int64_t> doublings;
  std::vector<std::uint8_t> counts;
  for (int bits = 0; bits < 31; ++bits) {
    counts.assign(std::size_t{1} << bits, 0);
    const std::uint32_t mask = (std::uint32_t{1} << bits) - 1;
    std::int64_t i = 0;
    while (i < keys && ++counts[model_key(seed, static_cast<std::uint64_t>(i)) & mask] < 51) ++i;
    if (i == keys) break;
    doublings.push_back(i);
  }
  return doublings;
}

}  // namespace vx::test
