// How far below the directory's bound a store of random keys (the CRC-32s of real files)
// stays, up to the largest store that DUPE.IDX's 32-bit offsets allow: 2^31 bytes hold at
// most 2^31 / 9 keys of one size each (4 bytes of key, a count byte, 4 bytes of size). For
// every doubling of the directory, worked out from the keys alone (tests/support/
// directory_model.h, checked against the store by the tests), it prints the keys stored then,
// the directory's entries per stored key before and after it, and the margin: how many times
// more entries per key the bound (checker/database/directory_bound.h) would allow before it.
// Usage: bench_directory_margin [KEYS] [SEEDS] (defaults 2^31 / 9 and 3).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "checker/database/directory_bound.h"
#include "tests/support/directory_model.h"

int main(int argc, char** argv) {
  const long long keys = argc > 1 ? std::atoll(argv[1]) : (1ll << 31) / 9;
  const int seeds = argc > 2 ? std::atoi(argv[2]) : 3;
  const auto start = std::chrono::steady_clock::now();
  double least = 1e300;
  int deepest = 0;
  for (int seed = 1; seed <= seeds; ++seed) {
    const std::vector<std::int64_t> doublings = vx::test::model_doublings(static_cast<std::uint64_t>(seed), keys);
    std::printf("seed %d, %lld random keys: depth %zu\n", seed, keys, doublings.size());
    deepest = std::max(deepest, static_cast<int>(doublings.size()));
    for (std::size_t d = 1; d <= doublings.size(); ++d) {
      const double before = static_cast<double>(std::int64_t{1} << (d - 1)) / static_cast<double>(doublings[d - 1]);
      const double margin = static_cast<double>(vx::DIRECTORY_ENTRIES_PER_KEY) / before;
      const bool bounded = static_cast<int>(d) > vx::DIRECTORY_FLOOR_DEPTH;
      if (bounded) least = std::min(least, margin);
      std::printf("  to depth %2zu at %11lld keys: %.4f entries per key before, %.4f after, margin %6.0f%s\n", d,
                  static_cast<long long>(doublings[d - 1]), before, 2 * before, margin,
                  bounded ? "" : "  (under the floor)");
    }
  }
  std::printf("least margin beyond the floor: %.0f; deepest directory 2^%d entries; %.1f s\n", least, deepest,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return least > 1 ? 0 : 1;
}
