#include "checker/database/journal_ranges.h"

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
  for (std::int64_t g = first; g < last; ++g) {
    // Whole words at once inside a long stretch.
    if ((g & 63) == 0 && g + 64 <= last) {
      bits_[static_cast<std::size_t>(g >> 6)] = ~std::uint64_t{0};
      g += 63;
      continue;
    }
    bits_[static_cast<std::size_t>(g >> 6)] |= std::uint64_t{1} << (g & 63);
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
