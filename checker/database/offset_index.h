#pragma once
// The free stretches of DUPE.IDX by offset, for the merge of add_free_block: which stretch
// begins at an offset, which one lies last before it. A sorted array cut into chunks of at
// most kChunk entries, with the first offset of every chunk kept apart for the search, so
// that a lookup is two binary searches over a few hundred bytes and an insertion or removal
// moves at most one chunk's entries. A store's list holds about one stretch per hundred
// records; node trees spent most of their time on allocation and cache misses there.
//
// Each entry maps an offset to a number that the caller chooses (its node). Offsets are
// distinct; the index owns nothing but its entries.

#include <cstdint>
#include <vector>

namespace vx {

class OffsetIndex {
 public:
  static constexpr int kNone = -1;

  void clear();
  bool empty() const { return chunks_.empty(); }

  // The node of the entry at exactly `offset`, or kNone.
  std::int32_t find(std::int32_t offset) const;
  // The node of the entry with the greatest offset below `offset`, or kNone.
  std::int32_t before(std::int32_t offset) const;
  // The node of the entry with the smallest offset at or above `offset`, or kNone.
  std::int32_t at_or_after(std::int32_t offset) const;

  // Adds the entry; false (nothing changed) when `offset` is already there.
  bool insert(std::int32_t offset, std::int32_t node);
  // Removes the entry at `offset`; nothing when there is none.
  void erase(std::int32_t offset);

 private:
  static constexpr std::size_t kChunk = 128;
  struct Entry {
    std::int32_t offset;
    std::int32_t node;
  };
  using Chunk = std::vector<Entry>;

  // The chunk that holds `offset` if any does: the last whose first offset is not above
  // it, or 0. -1 when the index is empty.
  std::ptrdiff_t chunk_for(std::int32_t offset) const;

  std::vector<Chunk> chunks_;          // never an empty chunk
  std::vector<std::int32_t> firsts_;   // firsts_[c] == chunks_[c].front().offset
};

}  // namespace vx
