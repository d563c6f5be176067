#include "checker/database/free_list.h"

#include <array>
#include <bit>
#include <map>
#include <utility>

namespace vx {

static_assert(FreeList::kExactLengths % 64 == 0 && FreeList::kExactLengths / 64 <= 64,
              "one summary word covers the bitmap");

FreeList::FreeList() { clear(); }

void FreeList::clear() {
  nodes_.clear();
  spare_.clear();
  head_.fill(kNone);
  tail_.fill(kNone);
  used_.fill(0);
  used_words_ = 0;
  long_.clear();
  by_start_.clear();
  by_end_.clear();
  count_ = 0;
  total_ = 0;
  next_age_ = 0;
}

std::vector<FreeBlock> FreeList::blocks() const {
  std::vector<FreeBlock> out;
  out.reserve(count_);
  for (std::int32_t length = first_class_from(1); length != kNone;
       length = length + 1 < kExactLengths ? first_class_from(length + 1) : kNone) {
    for (std::int32_t n = head_[length]; n != kNone; n = nodes_[n].next)
      out.push_back({nodes_[n].offset, nodes_[n].length});
  }
  for (const auto& [key, n] : long_) out.push_back({nodes_[n].offset, nodes_[n].length});
  return out;
}

std::int32_t FreeList::first_class_from(std::int32_t length) const {
  if (length >= kExactLengths) return kNone;
  if (length < 1) length = 1;
  const auto word = static_cast<std::size_t>(length) / 64;
  const std::uint64_t here = used_[word] & (~std::uint64_t{0} << (length % 64));
  if (here != 0) return static_cast<std::int32_t>(word * 64 + std::countr_zero(here));
  if (word + 1 >= 64) return kNone;
  const std::uint64_t later = used_words_ & (~std::uint64_t{0} << (word + 1));
  if (later == 0) return kNone;
  const auto w = static_cast<std::size_t>(std::countr_zero(later));
  return static_cast<std::int32_t>(w * 64 + std::countr_zero(used_[w]));
}

void FreeList::link(std::int32_t n) {
  Node& node = nodes_[n];
  if (node.length >= kExactLengths) {
    long_.insert({{node.length, node.age}, n});
    return;
  }
  // Ages only grow, so a new node is the youngest of its length: it goes to the tail.
  const std::int32_t length = node.length;
  node.prev = tail_[length];
  node.next = kNone;
  if (tail_[length] == kNone) {
    head_[length] = n;
    used_[length / 64] |= std::uint64_t{1} << (length % 64);
    used_words_ |= std::uint64_t{1} << (length / 64);
  } else {
    nodes_[tail_[length]].next = n;
  }
  tail_[length] = n;
}

void FreeList::unlink(std::int32_t n) {
  const Node& node = nodes_[n];
  if (node.length >= kExactLengths) {
    long_.erase({{node.length, node.age}, n});
    return;
  }
  const std::int32_t length = node.length;
  if (node.prev == kNone) head_[length] = node.next;
  else nodes_[node.prev].next = node.next;
  if (node.next == kNone) tail_[length] = node.prev;
  else nodes_[node.next].prev = node.prev;
  if (head_[length] == kNone) {
    used_[length / 64] &= ~(std::uint64_t{1} << (length % 64));
    if (used_[length / 64] == 0) used_words_ &= ~(std::uint64_t{1} << (length / 64));
  }
}

bool FreeList::insert(std::int32_t offset, std::int32_t length) {
  const std::int64_t end = std::int64_t{offset} + length;
  const std::int32_t n = spare_.empty() ? static_cast<std::int32_t>(nodes_.size()) : spare_.back();
  // A second stretch at one offset, or ending where another ends, could only come from a
  // damaged list; it is dropped. The maps say so as they take the new node.
  if (!by_start_.insert(offset, n)) return false;
  if (end <= INT32_MAX && !by_end_.insert(static_cast<std::int32_t>(end), n)) {
    by_start_.erase(offset);
    return false;
  }
  if (spare_.empty()) nodes_.emplace_back();
  else spare_.pop_back();
  nodes_[n] = Node{offset, length, next_age_++, kNone, kNone};
  link(n);
  ++count_;
  total_ += length;
  return true;
}

void FreeList::erase(std::int32_t n) {
  unlink(n);
  const Node& node = nodes_[n];
  by_start_.erase(node.offset);
  const std::int64_t end = std::int64_t{node.offset} + node.length;
  if (end <= INT32_MAX) by_end_.erase(static_cast<std::int32_t>(end));
  --count_;
  total_ -= node.length;
  nodes_[n].length = 0;   // marks the node as spare
  spare_.push_back(n);
}

namespace {

bool loadable(const FreeBlock& b) {
  return b.offset >= 0 && b.length > 0 && std::int64_t{b.offset} + b.length <= INT32_MAX;
}

// Orders stretches by offset (all >= 0): three counting passes over 11 bits each, a few
// linear sweeps where a comparison sort of a store's list took a third of the load.
void sort_by_offset(std::vector<FreeBlock>& blocks) {
  constexpr int kBits = 11;
  constexpr std::uint32_t kMask = (1u << kBits) - 1;
  std::vector<FreeBlock> other(blocks.size());
  for (int shift = 0; shift < 31; shift += kBits) {
    std::array<std::uint32_t, kMask + 1> start{};
    for (const FreeBlock& b : blocks) ++start[(static_cast<std::uint32_t>(b.offset) >> shift) & kMask];
    std::uint32_t sum = 0;
    for (std::uint32_t& s : start) sum += std::exchange(s, sum);
    for (const FreeBlock& b : blocks)
      other[start[(static_cast<std::uint32_t>(b.offset) >> shift) & kMask]++] = b;
    blocks.swap(other);
  }
}

}  // namespace

bool FreeList::append_loaded(FreeBlock block) {
  if (!loadable(block)) return false;
  const std::int64_t end = std::int64_t{block.offset} + block.length;
  for (const Node& node : nodes_) {
    if (node.length == 0) continue;   // spare
    if (node.offset < end && block.offset < std::int64_t{node.offset} + node.length) return false;
  }
  return insert(block.offset, block.length);
}

std::size_t FreeList::load(std::span<const FreeBlock> entries) {
  clear();
  std::vector<FreeBlock> valid;
  valid.reserve(entries.size());
  for (const FreeBlock& b : entries)
    if (loadable(b)) valid.push_back(b);
  by_start_.reserve(valid.size());
  by_end_.reserve(valid.size());
  nodes_.reserve(valid.size());

  // A file that this system wrote has no overlaps: one sort by offset shows that, and then
  // every entry is taken in file order.
  std::vector<FreeBlock> sorted = valid;
  sort_by_offset(sorted);
  bool overlaps = false;
  for (std::size_t i = 1; i < sorted.size() && !overlaps; ++i)
    overlaps = std::int64_t{sorted[i - 1].offset} + sorted[i - 1].length > sorted[i].offset;
  std::size_t taken = 0;
  if (!overlaps) {
    for (const FreeBlock& b : valid) taken += insert(b.offset, b.length) ? 1 : 0;
    return taken;
  }
  // A damaged file: each entry against those taken before it, in file order.
  std::map<std::int32_t, std::int64_t> ends;   // offset -> end of the entries taken
  for (const FreeBlock& b : valid) {
    const std::int64_t end = std::int64_t{b.offset} + b.length;
    auto next = ends.lower_bound(b.offset);
    if (next != ends.end() && next->first < end) continue;
    if (next != ends.begin() && std::prev(next)->second > b.offset) continue;
    if (!insert(b.offset, b.length)) continue;
    ends.emplace(b.offset, end);
    ++taken;
  }
  return taken;
}

std::optional<std::int32_t> FreeList::take_fit(std::int32_t length) {
  std::int32_t n = kNone;
  const std::int32_t exact = first_class_from(length);
  if (exact != kNone) {
    n = head_[exact];
  } else {
    const auto fit = long_.lower_bound({{length, 0}, INT32_MIN});
    if (fit == long_.end()) return std::nullopt;
    n = fit->second;
  }
  const std::int32_t offset = nodes_[n].offset;
  const std::int32_t stretch = nodes_[n].length;
  erase(n);
  add(offset + length, stretch - length);
  return offset;
}

void FreeList::add(std::int32_t offset, std::int32_t length) {
  if (length <= 0) return;
  // Absorb neighbours until none touches; with a list that keeps its rule this takes at
  // most one on each side.
  for (bool absorbed = true; absorbed;) {
    absorbed = false;
    const std::int64_t end = std::int64_t{offset} + length;
    if (end <= INT32_MAX) {
      const std::int32_t after = by_start_.find(static_cast<std::int32_t>(end));
      if (after != kNone) {
        length += nodes_[after].length;
        erase(after);
        absorbed = true;
      }
    }
    const std::int32_t before = by_end_.find(offset);
    if (before != kNone) {
      offset = nodes_[before].offset;
      length += nodes_[before].length;
      erase(before);
      absorbed = true;
    }
  }
  (void)insert(offset, length);
}

}  // namespace vx
