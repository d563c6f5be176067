#pragma once
// Which pages of one store file a run has written, so that its commit record can name them
// (checker/database/commit_record.h). Pages are 4 KiB, the blocks a held stream keeps, so
// the final bytes of a written page are in memory when the record is made. Unlike the
// journal's granules this covers the whole file, also what lies beyond its length at open.

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace vx {

class WrittenPages {
 public:
  using Range = std::pair<std::int64_t, std::int64_t>;   // [first, second)
  static constexpr std::int64_t kPage = 4096;

  void reset();
  // Marks every page that [begin, end) touches.
  void add(std::int64_t begin, std::int64_t end);
  // The file was replaced whole: all of it counts as written, whatever its final length.
  void mark_whole() { whole_ = true; }
  bool whole() const { return whole_; }
  bool empty() const { return !whole_ && none_; }
  // The written ranges of a file that ends at `length`: runs of marked pages merged into
  // one range each and cut to the length (all of [0, length) when replaced whole; nothing
  // for an empty file). In order, none empty.
  std::vector<Range> ranges(std::int64_t length) const;

 private:
  std::vector<std::uint64_t> bits_;
  bool whole_ = false;
  bool none_ = true;
};

}  // namespace vx
