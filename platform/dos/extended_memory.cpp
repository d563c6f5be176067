/*
 * Each extended block is a byte vector in a map keyed by handle, and the free total is worked out
 * from those vectors instead of being kept in a counter. allocate relies on that total, and move
 * looks up both of its ends in the same map before it copies a byte. A conventional end goes
 * through RealMemory.
 */
#include "platform/dos/extended_memory.h"

#include <cstring>

namespace vx::dos {

ExtendedMemory::ExtendedMemory(RealMemory& memory, std::uint32_t total_kb)
    : memory_(memory), total_kb_(total_kb) {}

// The subtraction cannot go below zero, because allocate refuses a request larger than what is
// left.
std::uint32_t ExtendedMemory::free_kb() const {
  std::uint32_t used = 0;
  for (const auto& [h, bytes] : blocks_) used += static_cast<std::uint32_t>(bytes.size() / 1024);
  return total_kb_ - used;
}

std::uint8_t ExtendedMemory::allocate(std::uint32_t kb, std::uint16_t& handle) {
  if (kb > free_kb()) return kXmsAllAllocated;
  if (blocks_.size() >= 32) return kXmsNoHandles;
  while (blocks_.count(next_handle_) || next_handle_ == 0) ++next_handle_;
  // The search before this skips 0, which move reads as conventional memory, and handles still in
  // use once the counter has wrapped. A request for 0 KB still takes a handle.
  handle = next_handle_++;
  blocks_[handle].assign(static_cast<std::size_t>(kb) * 1024, 0);
  return kXmsOk;
}

std::uint8_t ExtendedMemory::free(std::uint16_t handle) {
  return blocks_.erase(handle) ? kXmsOk : kXmsInvalidHandle;
}

std::uint8_t ExtendedMemory::move(const XmsMove& m) {
  // The hook fires once: the count reaches 0 here and then stays there, so later moves run
  // normally.
  if (fail_move_after > 0 && --fail_move_after == 0) return kXmsParity;
  if (m.length % 2 != 0) return kXmsInvalidLength;
  // Resolves one side of the move to a byte range; conventional memory goes through RealMemory.
  auto side = [&](std::uint16_t handle, std::uint32_t offset, std::uint8_t bad_handle,
                  std::uint8_t bad_offset, std::uint8_t*& bytes,
                  std::uint32_t& conventional) -> std::uint8_t {
    bytes = nullptr;
    if (handle == 0) {
      // Offset 0x12340010 splits into 1234:0010, which is linear 0x12350.
      conventional = linear(static_cast<std::uint16_t>(offset >> 16),
                            static_cast<std::uint16_t>(offset & 0xFFFF));
      if (conventional > kMemorySize || m.length > kMemorySize - conventional) return bad_offset;
      return kXmsOk;
    }
    auto it = blocks_.find(handle);
    if (it == blocks_.end()) return bad_handle;
    // Comparing the length with what remains after the offset avoids a 32-bit overflow in offset +
    // length.
    if (offset > it->second.size() || m.length > it->second.size() - offset) return bad_offset;
    bytes = it->second.data() + offset;
    return kXmsOk;
  };
  std::uint8_t* src = nullptr;
  std::uint8_t* dst = nullptr;
  std::uint32_t src_linear = 0;
  std::uint32_t dst_linear = 0;
  if (std::uint8_t e = side(m.source_handle, m.source_offset, kXmsInvalidSourceHandle,
                            kXmsInvalidSourceOffset, src, src_linear)) {
    return e;
  }
  if (std::uint8_t e = side(m.dest_handle, m.dest_offset, kXmsInvalidDestHandle,
                            kXmsInvalidDestOffset, dst, dst_linear)) {
    return e;
  }
  if (m.length == 0) return kXmsOk;
  // The staging copy keeps the data right when source and destination overlap in one block.
  std::vector<std::uint8_t> staging(m.length);
  if (src) {
    std::memcpy(staging.data(), src, m.length);
  } else {
    memory_.read(src_linear, staging);
  }
  if (dst) {
    std::memcpy(dst, staging.data(), m.length);
  } else {
    memory_.write(dst_linear, staging);
  }
  return kXmsOk;
}

}  // namespace vx::dos
