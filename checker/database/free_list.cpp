#include "checker/database/free_list.h"

#include <bit>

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
  by_offset_.clear();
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

void FreeList::insert(std::int32_t offset, std::int32_t length) {
  std::int32_t n;
  if (!spare_.empty()) {
    n = spare_.back();
    spare_.pop_back();
  } else {
    n = static_cast<std::int32_t>(nodes_.size());
    nodes_.emplace_back();
  }
  // A second stretch at one offset could only come from a damaged list; it is dropped.
  if (!by_offset_.insert(offset, n)) {
    spare_.push_back(n);
    return;
  }
  nodes_[n] = Node{offset, length, next_age_++, kNone, kNone};
  link(n);
  ++count_;
  total_ += length;
}

void FreeList::erase(std::int32_t n) {
  unlink(n);
  by_offset_.erase(nodes_[n].offset);
  --count_;
  total_ -= nodes_[n].length;
  spare_.push_back(n);
}

bool FreeList::append_loaded(FreeBlock block) {
  if (block.offset < 0 || block.length <= 0) return false;
  const std::int64_t end = std::int64_t{block.offset} + block.length;
  if (end > INT32_MAX) return false;
  const std::int32_t next = by_offset_.at_or_after(block.offset);
  if (next != kNone && nodes_[next].offset < end) return false;
  const std::int32_t prev = by_offset_.before(block.offset);
  if (prev != kNone && std::int64_t{nodes_[prev].offset} + nodes_[prev].length > block.offset)
    return false;
  insert(block.offset, block.length);
  return true;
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
      const std::int32_t after = by_offset_.find(static_cast<std::int32_t>(end));
      if (after != kNone) {
        length += nodes_[after].length;
        erase(after);
        absorbed = true;
      }
    }
    const std::int32_t before = by_offset_.before(offset);
    if (before != kNone && std::int64_t{nodes_[before].offset} + nodes_[before].length == offset) {
      offset = nodes_[before].offset;
      length += nodes_[before].length;
      erase(before);
      absorbed = true;
    }
  }
  insert(offset, length);
}

}  // namespace vx
