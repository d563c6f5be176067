#pragma once
// Which bytes of one store file a run no longer needs to save: those its journal already
// holds, and those of DUPE.IDX that were free when the store was opened (their bytes belong
// to no record, and the free list a rollback puts back names them free again).
//
// The file below its length at open is cut into granules of 16 bytes, one bit each, so every
// question costs a few word operations whatever the run has saved (a bit per 16 bytes: 74 KB
// for a DUPE.IDX of 9.4 MB). A granule is marked only as a whole: its bytes are saved all
// together, the first time any of them is about to change. That is sound because a granule
// that is not marked has had no byte changed in this run, so all of it still holds the
// original; a saved range may thus be a little longer than the change that caused it.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>
#include <vector>

namespace vx {

class JournalRanges {
 public:
  using Range = std::pair<std::int64_t, std::int64_t>;   // [first, second)
  static constexpr std::int64_t kGranule = 16;

  // Forgets everything; the file's length at open is `length` (nothing at or beyond it is
  // ever saved).
  void reset(std::int64_t length);
  std::int64_t length() const { return length_; }

  // The pieces that saving [begin, end) takes: every run of granules it touches that is not
  // marked, as byte ranges cut to the length at open, in order. Empty when nothing is needed.
  std::vector<Range> missing(std::int64_t begin, std::int64_t end) const;
  // Calls visit(first, second) for each such piece, in order, without building a list;
  // stops and returns false as soon as a call returns false. The call must not change the set.
  template <typename Visit>
  bool for_each_missing(std::int64_t begin, std::int64_t end, Visit&& visit) const;
  // The same for every run of marked granules, as byte ranges cut to [begin, end); with
  // `except`, of granules marked here and not there (a set reset to the same length).
  template <typename Visit>
  void for_each_marked(std::int64_t begin, std::int64_t end, Visit&& visit,
                       const JournalRanges* except = nullptr) const;
  // Marks every granule that [begin, end) touches as saved.
  void add(std::int64_t begin, std::int64_t end);
  // Marks every granule that lies wholly inside [begin, end) (a free stretch: a granule it
  // shares with a record is saved as usual).
  void add_inside(std::int64_t begin, std::int64_t end);
  // Whether saving [begin, end) needs nothing.
  bool holds(std::int64_t begin, std::int64_t end) const { return missing(begin, end).empty(); }

 private:
  bool marked(std::int64_t granule) const {
    return (bits_[static_cast<std::size_t>(granule >> 6)] >> (granule & 63)) & 1u;
  }
  void mark(std::int64_t first, std::int64_t last);   // granules [first, last)

  std::int64_t length_ = 0;
  std::vector<std::uint64_t> bits_;
};

template <typename Visit>
bool JournalRanges::for_each_missing(std::int64_t begin, std::int64_t end, Visit&& visit) const {
  if (end > length_) end = length_;
  if (begin < 0) begin = 0;
  if (begin >= end) return true;
  const std::int64_t last = (end + kGranule - 1) / kGranule;
  for (std::int64_t g = begin / kGranule; g < last;) {
    if (marked(g)) {
      ++g;
      continue;
    }
    const std::int64_t run = g;
    while (g < last && !marked(g)) ++g;
    const std::int64_t to = g * kGranule < length_ ? g * kGranule : length_;
    if (!visit(run * kGranule, to)) return false;
  }
  return true;
}

template <typename Visit>
void JournalRanges::for_each_marked(std::int64_t begin, std::int64_t end, Visit&& visit,
                                    const JournalRanges* except) const {
  if (end > length_) end = length_;
  if (begin < 0) begin = 0;
  if (begin >= end) return;
  const std::int64_t last = (end + kGranule - 1) / kGranule;
  // A word at a time: the first marked granule from g on, then the first unmarked one.
  auto next = [&](std::int64_t g, bool set) {
    while (g < last) {
      const auto w = static_cast<std::size_t>(g >> 6);
      std::uint64_t word = bits_[w] & (except != nullptr ? ~except->bits_[w] : ~std::uint64_t{0});
      if (!set) word = ~word;
      word >>= (g & 63);
      if (word != 0) return std::min(last, g + std::countr_zero(word));
      g = (g | 63) + 1;
    }
    return last;
  };
  for (std::int64_t g = next(begin / kGranule, true); g < last;) {
    const std::int64_t to = next(g, false);
    visit(g * kGranule < begin ? begin : g * kGranule, to * kGranule < end ? to * kGranule : end);
    g = next(to, true);
  }
}

}  // namespace vx
