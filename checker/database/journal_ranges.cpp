#include "checker/database/journal_ranges.h"

#include <algorithm>

namespace vx {

std::vector<JournalRanges::Range> JournalRanges::missing(std::int64_t begin, std::int64_t end) const {
  std::vector<Range> out;
  for_each_missing(begin, end, [&](std::int64_t first, std::int64_t second) {
    out.emplace_back(first, second);
    return true;
  });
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

void JournalRanges::add_ascending(const std::vector<Range>& ranges) {
  for (const Range& range : ranges) {
    if (range.first >= range.second) continue;
    if (!ranges_.empty()) {
      auto last = std::prev(ranges_.end());
      if (range.first == last->second) {   // touches the last one: grow it
        last->second = range.second;
        continue;
      }
      if (range.first < last->second) {   // not beyond what is held: the general way
        add(range.first, range.second);
        continue;
      }
    }
    ranges_.emplace_hint(ranges_.end(), range.first, range.second);
  }
}

}  // namespace vx
