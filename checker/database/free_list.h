#pragma once
// The list of free stretches of DUPE.IDX, kept in memory while the store is open.
//
// Order: by length, shortest first; among stretches of equal length the one added earliest
// comes first. That order is what DUPE.IZX holds and what the best fit walks: the first
// stretch at least as long as a record is the shortest that fits, the oldest among equals.
// No two stretches touch: add_free_block merges a new stretch with its neighbours.
//
// The list is kept twice, by (length, age) for the fit and by offset for the merge:
//  - every length below kExactLengths has its own queue, oldest first, and a bitmap of the
//    lengths whose queue is not empty finds the shortest that fits in a few word scans.
//    Bucket records are at most a few hundred bytes, so nearly every stretch is there;
//    longer ones go to an ordered set by (length, age);
//  - a BoundaryMap names, for an offset, the stretch that begins there and the one that ends
//    there: the merge asks it for the stretch that begins where a new one ends and the one
//    that ends where it begins. In a list whose stretches do not overlap (the list of every
//    store this system writes, and every list that load() takes) the one that ends there is
//    the one that lies just before it; a stretch that would begin or end where another
//    already does (only a damaged store can ask for that) is not taken. A new stretch that
//    touches nothing costs two probes, and the rest of a fit keeps the entry of the end it
//    shares with the stretch it was cut from.
// The stretches themselves are nodes of one pool, reused as stretches come and go.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "checker/database/boundary_map.h"

namespace vx {

struct FreeBlock {
  std::int32_t offset = 0;   // in DUPE.IDX
  std::int32_t length = 0;   // bytes, > 0
  friend bool operator==(const FreeBlock&, const FreeBlock&) = default;
};

class FreeList {
 public:
  // Lengths below this have a queue of their own; longer stretches share an ordered set.
  static constexpr std::int32_t kExactLengths = 4096;

  FreeList();
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }
  void clear();
  // The stretches in list order.
  std::vector<FreeBlock> blocks() const;
  // Sum of the lengths.
  std::int64_t total_length() const { return total_; }

  // Replaces the list with the entries of DUPE.IZX in file order, without merging: each
  // goes to the end of its length class, so a file in list order reads back as that list.
  // An entry with a negative offset, a length of 0 or less, one that ends beyond `end` (the
  // length of DUPE.IDX) or the largest 32-bit offset, or one that overlaps an entry taken
  // before it is dropped: such an entry can only come from a damaged file, and dropping it
  // only loses space (taken, one beyond the end would place the next record there and grow
  // DUPE.IDX to wherever it names). Returns how many entries were taken.
  std::size_t load(std::span<const FreeBlock> entries, std::int64_t end = INT32_MAX);

  // As load() for one more entry at the end of the file: true when it was taken. It looks
  // at every stretch for an overlap, so it is meant for a few entries; load() takes a
  // whole file in one pass.
  bool append_loaded(FreeBlock block);

  // Takes the first stretch, in list order, whose length is at least `length`, and returns
  // its offset; the rest of the stretch (if any) goes back through add_free_block.
  // nullopt (nothing changed) when no stretch is long enough.
  std::optional<std::int32_t> take_fit(std::int32_t length);

  // Adds a stretch: merges every stretch that touches it, then inserts the result after the
  // last stretch that is not longer. A length of 0 or less adds nothing. A stretch that
  // would begin or end where one already does (only a damaged store can ask for that) is
  // dropped.
  void add(std::int32_t offset, std::int32_t length);

 private:
  static constexpr std::int32_t kNone = -1;
  static constexpr std::size_t kWords = kExactLengths / 64;
  // 16 bytes, so that the pool of a store's list stays in the processor's cache with the
  // index. A stretch in a length queue needs its neighbours there, and its age only as its
  // place in the queue; a long stretch needs its age for the set and has no neighbours: the
  // same two words hold either.
  struct Node {
    std::int32_t offset;
    std::int32_t length;
    std::int32_t prev;   // queued: neighbours in its length queue; long: the age, low half
    std::int32_t next;   //                                                  and high half
  };
  static std::uint64_t age_of(const Node& node) {
    return std::uint64_t{static_cast<std::uint32_t>(node.prev)} |
           std::uint64_t{static_cast<std::uint32_t>(node.next)} << 32;
  }
  // Gives the node the next age; link() then keeps it (a long stretch) or replaces it by the
  // node's place in its queue.
  void set_next_age(Node& node) {
    node.prev = static_cast<std::int32_t>(static_cast<std::uint32_t>(next_age_));
    node.next = static_cast<std::int32_t>(static_cast<std::uint32_t>(next_age_ >> 32));
    ++next_age_;
  }

  bool insert(std::int32_t offset, std::int32_t length);
  // add() when the merge is settled by the two entries of the new stretch's ends and those
  // of its neighbours' far ends: nothing touches it, or its neighbours touch nothing else.
  // false (nothing changed) when the general merge must decide.
  bool add_near(std::int32_t offset, std::int32_t length);
  // Cuts `length` bytes off the front of node n in place, when the rest touches nothing and
  // no other stretch begins where it begins; false (nothing changed) otherwise.
  bool cut_front(std::int32_t n, std::int32_t length);
  std::int32_t new_node(std::int32_t offset, std::int32_t length);
  void erase(std::int32_t node);
  // Removes the entry of `key` when it names no stretch.
  void discard(std::int32_t key);
  void link(std::int32_t node);
  void unlink(std::int32_t node);
  // The shortest exact length of at least `length` whose queue is not empty, or kNone.
  std::int32_t first_class_from(std::int32_t length) const;

  std::vector<Node> nodes_;
  std::vector<std::int32_t> spare_;   // pool nodes not in use
  std::array<std::int32_t, kExactLengths> head_;
  std::array<std::int32_t, kExactLengths> tail_;
  std::array<std::uint64_t, kWords> used_{};   // bit L: the queue of length L is not empty
  std::uint64_t used_words_ = 0;               // bit w: used_[w] is not 0
  std::set<std::pair<std::pair<std::int32_t, std::uint64_t>, std::int32_t>> long_;
  BoundaryMap bounds_;   // offset -> the node that begins there, the node that ends there
                         // (ends within 32 bits only)
  std::size_t count_ = 0;
  std::int64_t total_ = 0;
  std::uint64_t next_age_ = 0;
};

// The store's name for FreeList::add.
inline void add_free_block(FreeList& list, std::int32_t offset, std::int32_t length) {
  list.add(offset, length);
}

}  // namespace vx
