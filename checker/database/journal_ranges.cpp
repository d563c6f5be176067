#include "checker/database/journal_ranges.h"

#include <algorithm>

namespace vx {

void JournalRanges::reset(std::int64_t length) {
  length_ = length < 0 ? 0 : length;
  const std::int64_t granules = (length_ + kGranule - 1) / kGranule;
  bits_.assign(static_cast<std::size_t>((granules + 63) / 64), 0);
}

std::vector<JournalRanges::Range> JournalRanges::missing(std::int64_t begin, std::int64_t end) const {
  std::vector<Range> out;
  for_each_missing(begin, end, [&](std::int64_t first, std::int64_t second) {
    out.emplace_back(first, second);
    return true;
  });
  return out;
}

void JournalRanges::mark(std::int64_t first, std::int64_t last) {
  const std::int64_t granules = (length_ + kGranule - 1) / kGranule;
  if (first < 0) first = 0;
  if (last > granules) last = granules;
  // A word at a time: the bits of [first, last) that fall in each word, whole words at once.
  while (first < last) {
    const std::int64_t word_end = std::min(last, (first | 63) + 1);
    const int from = static_cast<int>(first & 63), count = static_cast<int>(word_end - first);
    const std::uint64_t bits = count == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << count) - 1) << from;
    bits_[static_cast<std::size_t>(first >> 6)] |= bits;
    first = word_end;
  }
}

void JournalRanges::add(std::int64_t begin, std::int64_t end) {
  if (begin >= end) return;
  mark(begin / kGranule, (end + kGranule - 1) / kGranule);
}

void JournalRanges::add_inside(std::int64_t begin, std::int64_t end) {
  if (begin >= end) return;
  // The last granule may end at the length at open: nothing beyond it is ever saved.
  const std::int64_t last = end >= length_ ? (length_ + kGranule - 1) / kGranule : end / kGranule;
  mark((begin + kGranule - 1) / kGranule, last);
}

}  // namespace vx
