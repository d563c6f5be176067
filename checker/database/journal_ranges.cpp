#include "checker/database/journal_ranges.h"

#include <algorithm>

namespace vx {

std::vector<JournalRanges::Range> JournalRanges::missing(std::int64_t begin, std::int64_t end) const {
  std::vector<Range> out;
  if (begin >= end) return out;
  // Start at the last range that begins at or before `begin`: it may cover its start.
  auto it = ranges_.upper_bound(begin);
  if (it != ranges_.begin()) --it;
  std::int64_t at = begin;
  for (; it != ranges_.end() && it->first < end; ++it) {
    if (it->second <= at) continue;
    if (it->first > at) out.emplace_back(at, it->first);
    at = std::max(at, it->second);
    if (at >= end) return out;
  }
  if (at < end) out.emplace_back(at, end);
  return out;
}

void JournalRanges::add(std::int64_t begin, std::int64_t end) {
  if (begin >= end) return;
  auto it = ranges_.upper_bound(begin);
  if (it != ranges_.begin()) {
    auto before = std::prev(it);
    if (before->second >= begin) {   // touches or overlaps: grow it
      begin = before->first;
      end = std::max(end, before->second);
      it = ranges_.erase(before);
    }
  }
  while (it != ranges_.end() && it->first <= end) {
    end = std::max(end, it->second);
    it = ranges_.erase(it);
  }
  ranges_.emplace_hint(it, begin, end);
}

}  // namespace vx
