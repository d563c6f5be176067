#pragma once
// For the launching tests: a snapshot of the machine state that a run must leave as it
// found it, and a host-call double that takes a second snapshot at the moment the child is
// started (the fork), when the caller is swapped out.

#include <dirent.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "checker/runner/swap_layout.h"
#include "platform/dos/dos_machine.h"
#include "platform/dos/interrupt_vectors.h"
#include "platform/host_calls.h"
#include "tests/checker/runner/runner_fixture.h"

namespace vx::runner {

struct MachineSnapshot {
  std::vector<dos::McbInfo> chain;
  std::vector<std::uint8_t> owned_bytes;   // every block the caller owns, control paragraphs too
  std::vector<std::uint8_t> psp_area;      // the first 0x580 bytes of the PSP
  std::vector<dos::FarPtr> vectors;
  int sft_in_use = 0;
  std::size_t ems_handles = 0;
  std::size_t xms_handles = 0;
  std::vector<std::uint8_t> tail;          // the command tail in the PSP (length, text)
  bool operator==(const MachineSnapshot& o) const {
    return chain == o.chain && owned_bytes == o.owned_bytes && psp_area == o.psp_area &&
           vectors == o.vectors && sft_in_use == o.sft_in_use && ems_handles == o.ems_handles &&
           xms_handles == o.xms_handles;
  }
};

inline MachineSnapshot snapshot() {
  dos::DosMachine& m = dos::machine();
  MachineSnapshot s;
  EXPECT_EQ(m.arena().walk(s.chain), DosError::ok);
  for (const dos::McbInfo& b : s.chain) {
    if (b.owner != m.psp()) continue;
    std::vector<std::uint8_t> bytes((b.size + 1u) * 16);
    m.memory().read(dos::linear(b.mcb, 0), bytes);
    s.owned_bytes.insert(s.owned_bytes.end(), bytes.begin(), bytes.end());
  }
  s.psp_area.resize(0x580);
  m.memory().read(dos::linear(m.psp(), 0), s.psp_area);
  for (int v = 0; v < 256; ++v) s.vectors.push_back(dos::get_vector(m.memory(), static_cast<std::uint8_t>(v)));
  s.sft_in_use = m.files().in_use();
  s.ems_handles = m.ems() ? m.ems()->handles_in_use() : 0;
  s.xms_handles = m.xms() ? m.xms()->handles_in_use() : 0;
  std::uint8_t length = m.memory().byte(dos::linear(m.psp(), kResidentTail));
  s.tail.resize(length);
  m.memory().read(dos::linear(m.psp(), kResidentTail + 1), s.tail);
  return s;
}

// The names in a host directory.
inline std::set<std::string> listing(const std::string& host_dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(host_dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.insert(n);
    }
    closedir(d);
  }
  return names;
}

// Calls `at_fork` just before the child process is made.
class ForkWatch : public ForwardingHostCalls {
 public:
  explicit ForkWatch(std::function<void()> at_fork)
      : ForwardingHostCalls(posix_host()), at_fork_(std::move(at_fork)) {}
  pid_t fork() override {
    ++forks;
    if (at_fork_) at_fork_();
    return inner().fork();
  }
  int forks = 0;

 private:
  std::function<void()> at_fork_;
};

}  // namespace vx::runner
