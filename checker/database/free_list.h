#pragma once
// The list of free stretches of DUPE.IDX, kept in memory while the store is open.
//
// Order: by length, shortest first; among stretches of equal length the one added earliest
// comes first. That order is what DUPE.IZX holds and what the best fit walks: the first
// stretch at least as long as a record is the shortest that fits, the oldest among equals.
// No two stretches touch: add_free_block merges a new stretch with its neighbours.
//
// The list is kept twice, by (length, age) for the fit and by offset for the merge, so
// both cost a logarithm of the list's length instead of a walk of it.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace vx {

struct FreeBlock {
  std::int32_t offset = 0;   // in DUPE.IDX
  std::int32_t length = 0;   // bytes, > 0
  friend bool operator==(const FreeBlock&, const FreeBlock&) = default;
};

class FreeList {
 public:
  bool empty() const { return by_offset_.empty(); }
  std::size_t size() const { return by_offset_.size(); }
  void clear();
  // The stretches in list order.
  std::vector<FreeBlock> blocks() const;
  // Sum of the lengths.
  std::int64_t total_length() const;

  // Puts a stretch at the end of its length class without merging (used when the list is
  // read back from DUPE.IZX, whose order it keeps). Returns false, and adds nothing, for a
  // stretch with a negative offset, a length of 0 or less, or one that overlaps a stretch
  // already in the list: such an entry can only come from a damaged file, and dropping it
  // only loses space.
  bool append_loaded(FreeBlock block);

  // Takes the first stretch, in list order, whose length is at least `length`, and returns
  // its offset; the rest of the stretch (if any) goes back through add_free_block.
  // nullopt (nothing changed) when no stretch is long enough.
  std::optional<std::int32_t> take_fit(std::int32_t length);

  // Adds a stretch: merges every stretch that touches it, then inserts the result after the
  // last stretch that is not longer. A length of 0 or less adds nothing.
  void add(std::int32_t offset, std::int32_t length);

 private:
  struct Info {
    std::int32_t length;
    std::uint64_t age;
  };
  void insert(std::int32_t offset, std::int32_t length);
  void erase(std::map<std::int32_t, Info>::iterator it);

  std::map<std::int32_t, Info> by_offset_;
  std::set<std::pair<std::pair<std::int32_t, std::uint64_t>, std::int32_t>> by_fit_;
  std::uint64_t next_age_ = 0;
};

// The store's name for FreeList::add.
inline void add_free_block(FreeList& list, std::int32_t offset, std::int32_t length) {
  list.add(offset, length);
}

}  // namespace vx
