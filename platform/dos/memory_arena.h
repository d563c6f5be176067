#pragma once
// Conventional memory as DOS manages it: a chain of memory control blocks (MCBs) in a
// RealMemory. Each block is one 16-byte control paragraph followed by its data:
//
//   signature: u8     // 'M' for a block that has a successor, 'Z' for the last one
//   owner:     u16    // segment of the owning program segment prefix; 0 = free, 8 = DOS
//   size:      u16    // size of the data in paragraphs, not counting the control paragraph
//   reserved:  3 bytes
//   name:      8 bytes // program name (DOS 4 and later), NUL-padded
//
// The data of the block at control segment m begins at segment m + 1; the next control block
// is at m + 1 + size. The operations follow DOS's allocate (48h), free (49h) and resize (4Ah)
// services: first fit, adjacent free blocks merged when the chain is walked, results as DOS
// error codes. A walk that meets a signature other than 'M' or 'Z', or a block that runs past
// the end of the arena, reports memory_trashed and changes nothing.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/dos/real_memory.h"
#include "platform/dos_error.h"

namespace vx::dos {

inline constexpr std::uint16_t kOwnerFree = 0x0000;
inline constexpr std::uint16_t kOwnerDos = 0x0008;

struct McbInfo {
  std::uint16_t mcb = 0;      // segment of the control paragraph
  char signature = 0;         // 'M' or 'Z'
  std::uint16_t owner = 0;
  std::uint16_t size = 0;     // paragraphs of data
  std::uint16_t data() const { return static_cast<std::uint16_t>(mcb + 1); }
  std::uint32_t end() const { return static_cast<std::uint32_t>(mcb) + 1 + size; }
  bool operator==(const McbInfo&) const = default;
};

class MemoryArena {
 public:
  // The arena occupies the control segments first_mcb up to (not including) end_segment of
  // `memory`, which the caller owns and keeps alive. Requires first_mcb < end_segment.
  MemoryArena(RealMemory& memory, std::uint16_t first_mcb, std::uint16_t end_segment);

  // Makes the whole arena one free 'Z' block.
  void format();

  std::uint16_t first_mcb() const { return first_mcb_; }
  std::uint16_t end_segment() const { return end_segment_; }

  // The chain from the first block to the 'Z' block, without merging anything.
  [[nodiscard]] DosError walk(std::vector<McbInfo>& chain) const;
  // The control block at `mcb`, when it is a block of the chain.
  std::optional<McbInfo> block_at(std::uint16_t mcb) const;

  // Allocates `paragraphs` for `owner`; `segment` gets the data segment. On
  // insufficient_memory, `largest` is the largest free block; memory_trashed on a broken chain.
  [[nodiscard]] DosError allocate(std::uint16_t paragraphs, std::uint16_t owner,
                                  std::uint16_t& segment, std::uint16_t& largest);
  // Frees the block whose data begins at `segment`: invalid_block when that is not a block.
  [[nodiscard]] DosError free(std::uint16_t segment);
  // Grows or shrinks the block at data segment `segment`. Growing takes the free blocks that
  // follow it; when they are too small the block is unchanged, the result is
  // insufficient_memory and `largest` is the most it could have.
  [[nodiscard]] DosError resize(std::uint16_t segment, std::uint16_t paragraphs,
                                std::uint16_t& largest);
  // Takes exactly the block of `paragraphs` whose control paragraph is at `mcb`, for `owner`:
  // the free block that holds that address is split before and after. insufficient_memory when
  // no free block holds the whole range.
  [[nodiscard]] DosError claim_at(std::uint16_t mcb, std::uint16_t paragraphs,
                                  std::uint16_t owner);
  // Largest free block after merging neighbours (0 on a broken chain).
  std::uint16_t largest_free();

  void set_owner(std::uint16_t segment, std::uint16_t owner);   // by data segment
  void set_name(std::uint16_t segment, std::string_view name);  // first 8 characters

 private:
  McbInfo read_mcb(std::uint16_t mcb) const;
  void write_mcb(const McbInfo& info);
  [[nodiscard]] DosError merge_free();   // joins every run of free blocks into one

  RealMemory& memory_;
  std::uint16_t first_mcb_;
  std::uint16_t end_segment_;
};

}  // namespace vx::dos
