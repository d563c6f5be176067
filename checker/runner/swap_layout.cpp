/*
 * Walks the chain of memory control blocks to work out which of the caller's blocks go to the swap
 * medium and how many paragraphs that takes, and packs the descriptors that label blocks in the
 * stream.
 */
#include "checker/runner/swap_layout.h"

#include "platform/dos/dos_machine.h"

namespace vx::runner {

// Low byte first, so a start of 0x0590 is stored as 90 05; the last six bytes stay 0.
std::array<std::uint8_t, 16> SwapBlockDescriptor::bytes() const {
  std::array<std::uint8_t, 16> b{};
  const std::uint16_t fields[] = {control_block, size, start, length, blocks_left};
  for (int i = 0; i < 5; ++i) {
    b[2 * i] = static_cast<std::uint8_t>(fields[i] & 0xFF);
    b[2 * i + 1] = static_cast<std::uint8_t>(fields[i] >> 8);
  }
  return b;
}

SwapBlockDescriptor SwapBlockDescriptor::from_bytes(const std::array<std::uint8_t, 16>& b) {
  auto word = [&](int i) { return static_cast<std::uint16_t>(b[2 * i] | (b[2 * i + 1] << 8)); };
  return SwapBlockDescriptor{word(0), word(1), word(2), word(3), word(4)};
}

bool plan_swap(std::uint16_t methods, SwapPlan& plan) {
  dos::DosMachine& m = dos::machine();
  std::uint16_t psp = m.psp();
  std::uint16_t environment = m.memory().word(dos::linear(psp, dos::kPspEnvironment));
  std::vector<dos::McbInfo> chain;
  if (m.arena().walk(chain) != DosError::ok) return false;
  plan = SwapPlan{};
  bool own_found = false;
  for (const dos::McbInfo& b : chain) {
    if (b.data() == psp) {
      plan.own = b;
      own_found = true;
      continue;
    }
    if (b.owner != psp) continue;
    if ((methods & SWAP_KEEP_ENVIRONMENT) && b.data() == environment) continue;
    plan.further.push_back(b);
  }
  // The size check also keeps the subtraction below from going under zero.
  if (!own_found || plan.own.size < kResidentParagraphs) return false;
  plan.total = plan.own.size - kResidentParagraphs;
  // The 2 is one paragraph for the descriptor and one for the control block: an own block of 1000
  // and one further block of 50 give 912 + 52 = 964.
  for (const dos::McbInfo& b : plan.further) plan.total += b.size + 2u;
  return true;
}

}  // namespace vx::runner
