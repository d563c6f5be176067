// Where a held stream's blocks live (HeldBlocks, platform/held_blocks.h): the slabs, their
// slots and the choice of huge pages.
#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

#include "platform/held_blocks.h"

namespace vx {
namespace {

constexpr std::int64_t kBlock = static_cast<std::int64_t>(HeldBlocks::kBlockSize);

}  // namespace

bool HeldBlocks::huge_pages_pay(std::int64_t first_slot) const {
  // A huge page is zeroed whole at its first touch, so it pays only for a slab the stream
  // will fill at least half (below that, the 4 KiB faults cost less than zeroing the rest):
  // never under a limit below a slab; for a slab whose blocks the file on disk has yet to
  // give (half a slab's worth past those held so far), or for a stream that has held a slab
  // already and is growing its file past the end on disk.
  if (policy_.memory_limit < HeldSlab::kBytes) return false;
  const std::int64_t disk_blocks = disk_size_ / kBlock;
  return disk_blocks >= first_slot + kSlotsPerSlab / 2 ||
         (first_slot >= kSlotsPerSlab && disk_blocks <= first_slot);
}

bool HeldBlocks::add_slab() {
  const auto first = static_cast<std::uint32_t>(slabs_.size()) * kSlotsPerSlab;
  HeldSlab memory = HeldSlab::obtain(huge_pages_pay(first));
  std::unique_ptr<Block[]> blocks(new (std::nothrow) Block[kSlotsPerSlab]);
  if (memory.bytes() == nullptr || blocks == nullptr) {
    c_.fail(DosError::insufficient_memory);
    return false;
  }
  for (std::uint32_t i = 0; i < kSlotsPerSlab; ++i) {
    blocks[i].data = memory.bytes() + std::size_t{i} * kBlockSize;
    blocks[i].slot = first + i;
  }
  slabs_.push_back(Slab{std::move(memory), std::move(blocks)});
  return true;
}

std::uint32_t HeldBlocks::fresh_in_slabs() const {
  return static_cast<std::uint32_t>(slabs_.size()) * kSlotsPerSlab - used_slots_;
}

HeldBlocks::Block* HeldBlocks::allocate(std::int64_t number) {
  std::uint32_t index;
  if (!free_slots_.empty()) {
    index = free_slots_.back();   // the one dropped last: its memory is the likeliest warm
    free_slots_.pop_back();
  } else {
    if (used_slots_ == slabs_.size() * kSlotsPerSlab && !add_slab()) return nullptr;
    index = used_slots_++;
  }
  Block& block = slot(index);
  // Not zeroed: only data[0, valid) is ever read, and extend() zeroes a gap as it is taken in.
  block.number = number;
  block.valid = 0;
  block.dirty_begin = block.dirty_end = 0;
  block.referenced = false;
  index_block(number, index);
  ++resident_;
  return &block;
}

}  // namespace vx
