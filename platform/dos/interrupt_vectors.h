#pragma once
// The interrupt vector table: 256 far pointers at 0000:0000 of the address space, as DOS's
// get-vector (35h) and set-vector (25h) services read and write them. The stand-in never
// calls through a vector; the vectors are state that the program runner must leave as it
// found it (it points the divide-error vector at its resident part while a child runs).

#include <cstdint>

#include "platform/dos/real_memory.h"

namespace vx::dos {

inline constexpr std::uint8_t kVectorDivideError = 0x00;
inline constexpr std::uint8_t kVectorCriticalError = 0x24;
inline constexpr std::uint8_t kVectorMultiplex = 0x2F;
inline constexpr std::uint8_t kVectorExpandedMemory = 0x67;

inline FarPtr get_vector(const RealMemory& memory, std::uint8_t number) {
  return memory.far_ptr(static_cast<std::uint32_t>(number) * 4);
}
inline void set_vector(RealMemory& memory, std::uint8_t number, FarPtr handler) {
  memory.set_far_ptr(static_cast<std::uint32_t>(number) * 4, handler);
}

}  // namespace vx::dos
