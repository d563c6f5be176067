#pragma once
// The extended-memory driver stand-in (the XMS services reached through the driver's entry
// point). Blocks are allocated in kilobytes from host memory; the block move copies between
// two blocks, or between a block and conventional memory (handle 0, offset a real-mode
// segment:offset packed as segment * 65536 + offset), as the driver's move function does.
//
// Results are the driver's error bytes: 0 success, otherwise one of the kXms* codes.
// A fault hook (fail_move_after) makes the n-th later move fail with kXmsParity, for tests
// of the paths that only a failing driver reaches.

#include <cstdint>
#include <map>
#include <vector>

#include "platform/dos/real_memory.h"

namespace vx::dos {

inline constexpr std::uint8_t kXmsOk = 0x00;
inline constexpr std::uint8_t kXmsParity = 0xA9;   // "a parity error occurred"
inline constexpr std::uint8_t kXmsAllAllocated = 0xA0;
inline constexpr std::uint8_t kXmsNoHandles = 0xA1;
inline constexpr std::uint8_t kXmsInvalidHandle = 0xA2;
inline constexpr std::uint8_t kXmsInvalidSourceHandle = 0xA3;
inline constexpr std::uint8_t kXmsInvalidSourceOffset = 0xA4;
inline constexpr std::uint8_t kXmsInvalidDestHandle = 0xA5;
inline constexpr std::uint8_t kXmsInvalidDestOffset = 0xA6;
inline constexpr std::uint8_t kXmsInvalidLength = 0xA7;

struct XmsMove {
  std::uint32_t length = 0;          // bytes, even
  std::uint16_t source_handle = 0;   // 0: conventional memory
  std::uint32_t source_offset = 0;
  std::uint16_t dest_handle = 0;
  std::uint32_t dest_offset = 0;
};

class ExtendedMemory {
 public:
  ExtendedMemory(RealMemory& memory, std::uint32_t total_kb);

  std::uint16_t version() const { return 0x0300; }
  std::uint32_t free_kb() const;           // largest block = all that is free
  std::uint8_t allocate(std::uint32_t kb, std::uint16_t& handle);
  std::uint8_t free(std::uint16_t handle);
  std::uint8_t move(const XmsMove& move);
  std::size_t handles_in_use() const { return blocks_.size(); }

  int fail_move_after = 0;   // fault hook: the n-th move from now fails; 0 = never

 private:
  RealMemory& memory_;
  std::uint32_t total_kb_;
  std::uint16_t next_handle_ = 1;
  std::map<std::uint16_t, std::vector<std::uint8_t>> blocks_;
};

}  // namespace vx::dos
