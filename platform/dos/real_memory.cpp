/*
 * Backs the whole address space with one zero-initialised array. Words and far pointers are built
 * from the single-byte accessors and so inherit their bounds check, while the block operations
 * check their range once and then copy in bulk.
 */
#include "platform/dos/real_memory.h"

#include <algorithm>
#include <cstring>

namespace vx::dos {

RealMemory::RealMemory() = default;

std::uint8_t RealMemory::byte(std::uint32_t address) const {
  return address < kMemorySize ? bytes_[address] : 0;
}

void RealMemory::set_byte(std::uint32_t address, std::uint8_t value) {
  if (address < kMemorySize) bytes_[address] = value;
}

std::uint16_t RealMemory::word(std::uint32_t address) const {
  // Low byte first: bytes 34 12 read as 0x1234. At the last address, the high byte reads as 0.
  return static_cast<std::uint16_t>(byte(address) | (byte(address + 1) << 8));
}

void RealMemory::set_word(std::uint32_t address, std::uint16_t value) {
  set_byte(address, static_cast<std::uint8_t>(value & 0xFF));
  set_byte(address + 1, static_cast<std::uint8_t>(value >> 8));
}

FarPtr RealMemory::far_ptr(std::uint32_t address) const {
  // The offset is the lower word, matching the member order of FarPtr.
  return FarPtr{word(address), word(address + 2)};
}

void RealMemory::set_far_ptr(std::uint32_t address, FarPtr value) {
  set_word(address, value.offset);
  set_word(address + 2, value.segment);
}

bool RealMemory::read(std::uint32_t address, std::span<std::uint8_t> out) const {
  // Testing the address first keeps the subtraction from wrapping. At 0xFFFF0, 16 bytes fit and 17
  // are refused.
  if (address > kMemorySize || out.size() > kMemorySize - address) return false;
  std::memcpy(out.data(), bytes_.data() + address, out.size());
  return true;
}

bool RealMemory::write(std::uint32_t address, std::span<const std::uint8_t> in) {
  if (address > kMemorySize || in.size() > kMemorySize - address) return false;
  std::memcpy(bytes_.data() + address, in.data(), in.size());
  return true;
}

// All or nothing: a range that does not fit leaves memory untouched and is not cut short.
bool RealMemory::fill(std::uint32_t address, std::size_t n, std::uint8_t value) {
  if (address > kMemorySize || n > kMemorySize - address) return false;
  std::fill_n(bytes_.begin() + address, n, value);
  return true;
}

}  // namespace vx::dos
