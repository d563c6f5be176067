#pragma once
// The address space of a real-mode PC: one megabyte of bytes addressed as segment:offset.
// Conventional memory (the memory control block chain, the program segment prefixes, the
// interrupt vector table at 0000:0000) and the expanded-memory page frame all live in it, so
// that the code that walks blocks or copies pages works on real bytes at real addresses.
//
// Every access is bounds-checked against the megabyte: an address past its end reads as 0
// and writes nothing (the 8086 would wrap; no caller of ours relies on either).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vx::dos {

// A far pointer as the 8086 stores it: offset first, then segment.
struct FarPtr {
  std::uint16_t offset = 0;
  std::uint16_t segment = 0;
  bool operator==(const FarPtr&) const = default;
};

inline constexpr std::uint32_t kMemorySize = 0x100000;   // 1 MiB
inline constexpr std::uint32_t linear(std::uint16_t segment, std::uint16_t offset) {
  return (static_cast<std::uint32_t>(segment) << 4) + offset;
}

class RealMemory {
 public:
  RealMemory();
  RealMemory(const RealMemory&) = delete;
  RealMemory& operator=(const RealMemory&) = delete;

  std::uint8_t byte(std::uint32_t address) const;
  void set_byte(std::uint32_t address, std::uint8_t value);
  std::uint16_t word(std::uint32_t address) const;          // little-endian
  void set_word(std::uint32_t address, std::uint16_t value);
  FarPtr far_ptr(std::uint32_t address) const;
  void set_far_ptr(std::uint32_t address, FarPtr value);

  // Copies between the address space and a caller's buffer; false (and nothing copied) when
  // the range runs past the end of the megabyte.
  bool read(std::uint32_t address, std::span<std::uint8_t> out) const;
  bool write(std::uint32_t address, std::span<const std::uint8_t> in);
  bool fill(std::uint32_t address, std::size_t n, std::uint8_t value);

  // The whole megabyte, for bulk comparisons in tests.
  std::span<const std::uint8_t> bytes() const { return {bytes_.data(), bytes_.size()}; }

 private:
  std::array<std::uint8_t, kMemorySize> bytes_{};
};

}  // namespace vx::dos
