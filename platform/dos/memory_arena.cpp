/*
 * Edits the block chain directly in the emulated memory, so the control paragraphs there are the
 * only record of what is allocated. Operations that look for space first merge free neighbours,
 * then walk the chain into a vector of snapshots, choose a block and write changed headers back. A
 * snapshot goes stale as soon as a header is written, which is why merging comes before the walk.
 * The last block's 'Z' must be handed on whenever a block is split or joined, or the next walk
 * would fail.
 */
#include "platform/dos/memory_arena.h"

#include <algorithm>

namespace vx::dos {

MemoryArena::MemoryArena(RealMemory& memory, std::uint16_t first_mcb, std::uint16_t end_segment)
    : memory_(memory), first_mcb_(first_mcb), end_segment_(end_segment) {}

McbInfo MemoryArena::read_mcb(std::uint16_t mcb) const {
  std::uint32_t a = linear(mcb, 0);
  return McbInfo{mcb, static_cast<char>(memory_.byte(a)), memory_.word(a + 1),
                 memory_.word(a + 3)};
}

// Writes just the first five bytes of the control paragraph; the reserved bytes and the name keep
// whatever they held.
void MemoryArena::write_mcb(const McbInfo& info) {
  std::uint32_t a = linear(info.mcb, 0);
  memory_.set_byte(a, static_cast<std::uint8_t>(info.signature));
  memory_.set_word(a + 1, info.owner);
  memory_.set_word(a + 3, info.size);
}

void MemoryArena::format() {
  memory_.fill(linear(first_mcb_, 0), 16, 0);
  // One paragraph goes to the header: an arena from 0x1000 to 0xA000 gets a block of 0x8FFF
  // paragraphs, whose end is again 0xA000.
  write_mcb(McbInfo{first_mcb_, 'Z', kOwnerFree,
                    static_cast<std::uint16_t>(end_segment_ - first_mcb_ - 1)});
}

// The caller's vector is replaced only when the whole chain is sound. Each end lies at least one
// paragraph past its header, so even a damaged chain cannot loop forever.
DosError MemoryArena::walk(std::vector<McbInfo>& chain) const {
  std::vector<McbInfo> found;
  std::uint32_t mcb = first_mcb_;
  for (;;) {
    // An 'M' block that ends exactly at the arena's end arrives here, since its promised successor
    // has no room.
    if (mcb >= end_segment_) return DosError::memory_trashed;
    McbInfo info = read_mcb(static_cast<std::uint16_t>(mcb));
    if ((info.signature != 'M' && info.signature != 'Z') || info.end() > end_segment_) {
      return DosError::memory_trashed;
    }
    found.push_back(info);
    if (info.signature == 'Z') break;
    mcb = info.end();
  }
  chain = std::move(found);
  return DosError::ok;
}

std::optional<McbInfo> MemoryArena::block_at(std::uint16_t mcb) const {
  std::vector<McbInfo> chain;
  if (walk(chain) != DosError::ok) return std::nullopt;
  for (const McbInfo& b : chain) {
    if (b.mcb == mcb) return b;
  }
  return std::nullopt;
}

// Changes headers only, never block data. A data segment that pointed into an absorbed free block
// no longer names a block afterwards.
DosError MemoryArena::merge_free() {
  std::vector<McbInfo> chain;
  if (DosError e = walk(chain); e != DosError::ok) return e;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    if (chain[i].owner != kOwnerFree) continue;
    McbInfo joined = chain[i];
    std::size_t j = i + 1;
    while (j < chain.size() && chain[j].owner == kOwnerFree) {
      // The absorbed header becomes data too, so free blocks of 4 and 6 paragraphs join into one
      // of 11.
      joined.size = static_cast<std::uint16_t>(joined.size + 1 + chain[j].size);
      // If the run reaches the end of the chain, the joined block takes over the 'Z'.
      joined.signature = chain[j].signature;
      ++j;
    }
    if (j != i + 1) write_mcb(joined);
    i = j - 1;
  }
  return DosError::ok;
}

// Not a pure query: the merge rewrites headers in memory.
std::uint16_t MemoryArena::largest_free() {
  std::vector<McbInfo> chain;
  if (merge_free() != DosError::ok || walk(chain) != DosError::ok) return 0;
  std::uint16_t largest = 0;
  for (const McbInfo& b : chain) {
    if (b.owner == kOwnerFree) largest = std::max(largest, b.size);
  }
  return largest;
}

// First fit in address order. On success, largest may hold the size of a smaller block that was
// passed over, so it has meaning only after insufficient_memory.
DosError MemoryArena::allocate(std::uint16_t paragraphs, std::uint16_t owner,
                               std::uint16_t& segment, std::uint16_t& largest) {
  largest = 0;
  std::vector<McbInfo> chain;
  if (DosError e = merge_free(); e != DosError::ok) return e;
  if (DosError e = walk(chain); e != DosError::ok) return e;
  for (const McbInfo& b : chain) {
    if (b.owner != kOwnerFree) continue;
    if (b.size < paragraphs) {
      largest = std::max(largest, b.size);
      continue;
    }
    McbInfo taken = b;
    taken.owner = owner;
    // Taking 0x40 paragraphs from a block of 0x100 at 0x2000 leaves a free block at 0x2041 with
    // 0xBF. When just one paragraph is left over, it becomes the header of a free block of size 0.
    if (b.size > paragraphs) {
      // The rest becomes a free block of its own after the one taken.
      McbInfo rest{static_cast<std::uint16_t>(b.mcb + 1 + paragraphs), b.signature, kOwnerFree,
                   static_cast<std::uint16_t>(b.size - paragraphs - 1)};
      memory_.fill(linear(rest.mcb, 0), 16, 0);
      write_mcb(rest);
      taken.signature = 'M';
      taken.size = paragraphs;
    }
    // Clears the reserved bytes and the old name, which write_mcb does not touch.
    memory_.fill(linear(taken.mcb, 5), 11, 0);
    write_mcb(taken);
    segment = taken.data();
    return DosError::ok;
  }
  return DosError::insufficient_memory;
}

// Only marks the block free; joining it to its neighbours waits for the next operation that
// merges. A broken chain is also reported as invalid_block, because block_at finds nothing in it.
DosError MemoryArena::free(std::uint16_t segment) {
  std::optional<McbInfo> b = block_at(static_cast<std::uint16_t>(segment - 1));
  if (!b) return DosError::invalid_block;
  b->owner = kOwnerFree;
  write_mcb(*b);
  return DosError::ok;
}

DosError MemoryArena::resize(std::uint16_t segment, std::uint16_t paragraphs,
                             std::uint16_t& largest) {
  largest = 0;
  std::uint16_t mcb = static_cast<std::uint16_t>(segment - 1);
  if (DosError e = merge_free(); e != DosError::ok) return e;
  std::optional<McbInfo> b = block_at(mcb);
  if (!b) return DosError::invalid_block;
  std::uint32_t available = b->size;
  char last_signature = b->signature;
  if (b->signature == 'M') {
    // The successor can be read without checks because block_at has just walked the whole chain.
    // After the merge, at most one free block follows, so looking one block ahead is enough.
    McbInfo next = read_mcb(static_cast<std::uint16_t>(b->end()));
    if (next.owner == kOwnerFree) {
      // The neighbour's header counts as space: a block of 0x10 followed by a free one of 0x0F can
      // grow to 0x20.
      available += 1 + next.size;
      last_signature = next.signature;
    }
  }
  if (paragraphs > available) {
    largest = static_cast<std::uint16_t>(std::min<std::uint32_t>(available, 0xFFFF));
    return DosError::insufficient_memory;
  }
  McbInfo grown = *b;
  // Shrinking and growing share this path: whatever the new size leaves of the combined range
  // becomes one free block. With 0x20 available and 0x18 wanted, it gets 7 paragraphs after its
  // header.
  if (available - paragraphs >= 1) {
    McbInfo rest{static_cast<std::uint16_t>(mcb + 1 + paragraphs), last_signature, kOwnerFree,
                 static_cast<std::uint16_t>(available - paragraphs - 1)};
    memory_.fill(linear(rest.mcb, 0), 16, 0);
    write_mcb(rest);
    grown.signature = 'M';
  } else {
    grown.signature = last_signature;
  }
  grown.size = paragraphs;
  write_mcb(grown);
  return merge_free();
}

DosError MemoryArena::claim_at(std::uint16_t mcb, std::uint16_t paragraphs,
                               std::uint16_t owner) {
  // Merging first lets the wanted range span what were separate free blocks.
  if (DosError e = merge_free(); e != DosError::ok) return e;
  std::vector<McbInfo> chain;
  if (DosError e = walk(chain); e != DosError::ok) return e;
  for (const McbInfo& b : chain) {
    if (b.owner != kOwnerFree || mcb < b.mcb || mcb >= b.end()) continue;
    // Claiming 0x10 paragraphs at 0x1800 inside a free block from 0x1000 to 0x2000 ends at 0x1811,
    // leaving 0x7FF paragraphs before it and 0x7EE after.
    std::uint32_t want_end = static_cast<std::uint32_t>(mcb) + 1 + paragraphs;
    if (want_end > b.end()) return DosError::insufficient_memory;
    if (mcb > b.mcb) {
      // The part before the wanted address stays a free block of its own.
      write_mcb(McbInfo{b.mcb, 'M', kOwnerFree, static_cast<std::uint16_t>(mcb - b.mcb - 1)});
    }
    McbInfo taken{mcb, b.signature, owner, paragraphs};
    if (want_end < b.end()) {
      McbInfo rest{static_cast<std::uint16_t>(want_end), b.signature, kOwnerFree,
                   static_cast<std::uint16_t>(b.end() - want_end - 1)};
      write_mcb(rest);
      taken.signature = 'M';
    }
    write_mcb(taken);
    return DosError::ok;
  }
  return DosError::insufficient_memory;
}

// There is no chain lookup here, so segment must be the data segment of an existing block; with
// another value the word lands in unrelated memory.
void MemoryArena::set_owner(std::uint16_t segment, std::uint16_t owner) {
  memory_.set_word(linear(static_cast<std::uint16_t>(segment - 1), 1), owner);
}

// A name of eight or more characters fills the field and leaves no terminating NUL.
void MemoryArena::set_name(std::uint16_t segment, std::string_view name) {
  std::uint32_t a = linear(static_cast<std::uint16_t>(segment - 1), 8);
  for (std::size_t i = 0; i < 8; ++i) {
    memory_.set_byte(a + static_cast<std::uint32_t>(i),
                     i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
  }
}

}  // namespace vx::dos
