/*
 * Keeps offset-to-node entries sorted across a row of small sorted chunks. A query picks one chunk
 * by binary search over firsts_ and searches inside it; before and at_or_after step to the
 * neighbouring chunk when the answer lies past its edge. Insertions and removals update firsts_
 * together with chunks_, because the searches rely on the two matching.
 */
#include "checker/database/offset_index.h"

#include <algorithm>

namespace vx {

namespace {

struct ByOffset {
  template <typename E>
  bool operator()(const E& e, std::int32_t offset) const { return e.offset < offset; }
};

}  // namespace

void OffsetIndex::clear() {
  chunks_.clear();
  firsts_.clear();
}

std::ptrdiff_t OffsetIndex::chunk_for(std::int32_t offset) const {
  if (firsts_.empty()) return -1;
  // With firsts 10, 50, 90, offset 60 stops at 90 (index 2) and gives chunk 1; offset 5 stops at
  // index 0 and gives chunk 0.
  const auto it = std::upper_bound(firsts_.begin(), firsts_.end(), offset);
  return it == firsts_.begin() ? 0 : (it - firsts_.begin()) - 1;
}

std::int32_t OffsetIndex::find(std::int32_t offset) const {
  const std::ptrdiff_t c = chunk_for(offset);
  if (c < 0) return kNone;
  const Chunk& chunk = chunks_[c];
  const auto it = std::lower_bound(chunk.begin(), chunk.end(), offset, ByOffset{});
  return it != chunk.end() && it->offset == offset ? it->node : kNone;
}

std::int32_t OffsetIndex::before(std::int32_t offset) const {
  const std::ptrdiff_t c = chunk_for(offset);
  if (c < 0) return kNone;
  const Chunk& chunk = chunks_[c];
  const auto it = std::lower_bound(chunk.begin(), chunk.end(), offset, ByOffset{});
  if (it != chunk.begin()) return std::prev(it)->node;
  // Everything in this chunk is at or above `offset`; the one before is the last of the
  // chunk before (chunk 0 is only chosen for an offset below every entry).
  return c > 0 ? chunks_[c - 1].back().node : kNone;
}

std::int32_t OffsetIndex::at_or_after(std::int32_t offset) const {
  const std::ptrdiff_t c = chunk_for(offset);
  if (c < 0) return kNone;
  const Chunk& chunk = chunks_[c];
  const auto it = std::lower_bound(chunk.begin(), chunk.end(), offset, ByOffset{});
  if (it != chunk.end()) return it->node;
  // The next chunk was passed over because its first offset is above the one asked for, so that
  // first entry is the nearest.
  return static_cast<std::size_t>(c) + 1 < chunks_.size() ? chunks_[c + 1].front().node : kNone;
}

bool OffsetIndex::insert(std::int32_t offset, std::int32_t node) {
  const std::ptrdiff_t c = chunk_for(offset);
  if (c < 0) {
    chunks_.push_back(Chunk{{offset, node}});
    chunks_.back().reserve(kChunk + 1);
    firsts_.push_back(offset);
    return true;
  }
  Chunk& chunk = chunks_[c];
  const auto it = std::lower_bound(chunk.begin(), chunk.end(), offset, ByOffset{});
  if (it != chunk.end() && it->offset == offset) return false;
  chunk.insert(it, Entry{offset, node});
  // Only chunk 0 can get a new front here, from an offset below every entry.
  firsts_[c] = chunk.front().offset;
  // The 129th entry leaves 64 in this chunk and 65 in the new one.
  if (chunk.size() > kChunk) {
    // Split in halves, so that a run of insertions at one place moves half a chunk at most.
    Chunk upper(chunk.begin() + static_cast<std::ptrdiff_t>(kChunk / 2), chunk.end());
    upper.reserve(kChunk + 1);
    chunk.resize(kChunk / 2);
    // Read before the move below empties upper.
    const std::int32_t first = upper.front().offset;
    chunks_.insert(chunks_.begin() + c + 1, std::move(upper));
    firsts_.insert(firsts_.begin() + c + 1, first);
  }
  return true;
}

void OffsetIndex::erase(std::int32_t offset) {
  const std::ptrdiff_t c = chunk_for(offset);
  if (c < 0) return;
  Chunk& chunk = chunks_[c];
  const auto it = std::lower_bound(chunk.begin(), chunk.end(), offset, ByOffset{});
  if (it == chunk.end() || it->offset != offset) return;
  chunk.erase(it);
  // No empty chunk may stay: before and at_or_after call back() and front() on neighbours without
  // a check.
  if (chunk.empty()) {
    chunks_.erase(chunks_.begin() + c);
    firsts_.erase(firsts_.begin() + c);
  } else {
    firsts_[c] = chunk.front().offset;
  }
}

}  // namespace vx
