#pragma once
// The byte ranges of one file that the run's journal already holds: a set of disjoint,
// merged half-open ranges [begin, end), kept in an ordered map so that each question costs
// O(log n) in the number of ranges (and linear only in the pieces it returns).
//
// A run marks in it, besides what its journal holds, the stretches of DUPE.IDX that were free
// when the store was opened: their bytes belong to no record, so a rollback need not put
// them back (the free list it restores names them free again).

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace vx {

class JournalRanges {
 public:
  using Range = std::pair<std::int64_t, std::int64_t>;   // [first, second)

  // The pieces of [begin, end) that the set does not hold, in order. Empty when it holds all.
  std::vector<Range> missing(std::int64_t begin, std::int64_t end) const;
  // Calls visit(first, second) for each such piece, in order, without building a list;
  // stops and returns false as soon as a call returns false. The call must not change the set.
  template <typename Visit>
  bool for_each_missing(std::int64_t begin, std::int64_t end, Visit&& visit) const;
  // Adds [begin, end), merging with every range it touches or overlaps.
  void add(std::int64_t begin, std::int64_t end);
  // Adds ranges given in ascending order of their begin that do not overlap each other (they
  // may touch); each costs O(1) when they all lie beyond the ranges already held.
  void add_ascending(const std::vector<Range>& ranges);
  // Whether the whole of [begin, end) is held.
  bool holds(std::int64_t begin, std::int64_t end) const { return missing(begin, end).empty(); }
  std::size_t size() const { return ranges_.size(); }
  void clear() { ranges_.clear(); }

 private:
  std::map<std::int64_t, std::int64_t> ranges_;   // begin -> end
};

template <typename Visit>
bool JournalRanges::for_each_missing(std::int64_t begin, std::int64_t end, Visit&& visit) const {
  if (begin >= end) return true;
  // Start at the last range that begins at or before `begin`: it may cover its start.
  auto it = ranges_.upper_bound(begin);
  if (it != ranges_.begin()) --it;
  std::int64_t at = begin;
  for (; it != ranges_.end() && it->first < end; ++it) {
    if (it->second <= at) continue;
    if (it->first > at && !visit(at, it->first)) return false;
    at = std::max(at, it->second);
    if (at >= end) return true;
  }
  return at >= end || visit(at, end);
}

}  // namespace vx
