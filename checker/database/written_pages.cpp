/*
 * Keeps one bit per page, 64 to a word, and turns runs of set bits back into byte ranges.
 */
#include "checker/database/written_pages.h"

namespace vx {

void WrittenPages::reset() {
  bits_.clear();
  whole_ = false;
  none_ = true;
}

void WrittenPages::add(std::int64_t begin, std::int64_t end) {
  if (begin < 0) begin = 0;
  // An empty range marks nothing and leaves empty() unchanged.
  if (begin >= end) return;
  // end is exclusive, hence the - 1: [4095, 4097) marks pages 0 and 1, but [0, 4096) only page 0.
  const std::int64_t first = begin / kPage, last = (end - 1) / kPage;
  const auto words = static_cast<std::size_t>(last / 64 + 1);
  if (bits_.size() < words) bits_.resize(words, 0);
  for (std::int64_t page = first; page <= last; ++page)
    bits_[static_cast<std::size_t>(page >> 6)] |= std::uint64_t{1} << (page & 63);
  none_ = false;
}

std::vector<WrittenPages::Range> WrittenPages::ranges(std::int64_t length) const {
  std::vector<Range> out;
  if (length <= 0) return out;
  if (whole_) {
    out.emplace_back(0, length);
    return out;
  }
  const std::int64_t pages = static_cast<std::int64_t>(bits_.size()) * 64;
  auto marked = [&](std::int64_t page) {
    return (bits_[static_cast<std::size_t>(page >> 6)] >> (page & 63)) & 1u;
  };
  for (std::int64_t page = 0; page < pages && page * kPage < length;) {
    // Skips only from a word's first page, so that the jump lands on the next word.
    if (bits_[static_cast<std::size_t>(page >> 6)] == 0 && (page & 63) == 0) {
      page += 64;   // a word of unwritten pages at once
      continue;
    }
    if (!marked(page)) {
      ++page;
      continue;
    }
    const std::int64_t from = page;
    while (page < pages && marked(page)) ++page;
    // With pages 0 and 1 marked and a length of 5000, this gives [0, 5000).
    out.emplace_back(from * kPage, std::min(page * kPage, length));
  }
  return out;
}

}  // namespace vx
