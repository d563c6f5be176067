#pragma once
// The byte ranges of one file that the run's journal already holds: a set of disjoint,
// merged half-open ranges [begin, end), kept in an ordered map so that each question costs
// O(log n) in the number of ranges (and linear only in the pieces it returns).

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
  // Adds [begin, end), merging with every range it touches or overlaps.
  void add(std::int64_t begin, std::int64_t end);
  // Whether the whole of [begin, end) is held.
  bool holds(std::int64_t begin, std::int64_t end) const { return missing(begin, end).empty(); }
  std::size_t size() const { return ranges_.size(); }
  void clear() { ranges_.clear(); }

 private:
  std::map<std::int64_t, std::int64_t> ranges_;   // begin -> end
};

}  // namespace vx
