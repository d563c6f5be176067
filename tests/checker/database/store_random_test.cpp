// Tens of thousands of signatures, many sharing a CRC-32 with different sizes, checked
// against a plain map; the store verifies after every close.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "store_fixture.h"

namespace vx {
namespace {

using StoreRandom = StoreTest;

TEST_F(StoreRandom, EverySignatureIsFoundAndEveryCloseVerifies) {
  std::mt19937 random(4242);
  std::map<std::uint32_t, std::vector<std::int32_t>> model;
  std::vector<std::uint32_t> crcs;
  open();
  const int rounds = 8, per_round = 5000;
  for (int round = 0; round < rounds; ++round) {
    for (int i = 0; i < per_round; ++i) {
      std::uint32_t crc;
      if (!crcs.empty() && random() % 3 == 0) {
        crc = crcs[random() % crcs.size()];   // a collision: same CRC, another size
      } else {
        crc = static_cast<std::uint32_t>(random());
        if (round % 2 == 1) crc &= 0xFFFF00FFu;   // keys that agree in many low bits
      }
      const auto size = static_cast<std::int32_t>(random() % 5000000);
      auto& sizes = model[crc];
      // The checker's own rule: look up, insert only when the size is not there.
      const std::vector<std::int32_t> found = lookup(crc);
      ASSERT_GE(found[0], 0);
      ASSERT_EQ(found[0], static_cast<std::int32_t>(sizes.size())) << crc;
      if (std::find(found.begin() + 1, found.end(), size) != found.end()) continue;
      if (sizes.size() >= 127) continue;
      if (sizes.empty()) crcs.push_back(crc);
      insert(crc, static_cast<std::uint32_t>(size));
      sizes.push_back(size);
    }
    close();
    const CheckResult check = verify_store(store_bytes());
    ASSERT_TRUE(check.ok) << "round " << round << ": " << check.message;
    ASSERT_EQ(check.facts.keys, static_cast<std::int64_t>(model.size()));
    const ToolRun verify = tool("verify 'C:\\DUPE'");
    ASSERT_EQ(verify.status, 0) << "round " << round << ": " << verify.out;
    open();
  }
  for (const auto& [crc, sizes] : model) {
    std::vector<std::int32_t> want{static_cast<std::int32_t>(sizes.size())};
    want.insert(want.end(), sizes.begin(), sizes.end());
    ASSERT_EQ(lookup(crc), want) << crc;
  }
}

}  // namespace
}  // namespace vx
