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
  bounds_.clear();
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
    long_.insert({{node.length, age_of(node)}, n});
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
    long_.erase({{node.length, age_of(node)}, n});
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

std::int32_t FreeList::new_node(std::int32_t offset, std::int32_t length) {
  std::int32_t n = 0;
  if (spare_.empty()) {
    n = static_cast<std::int32_t>(nodes_.size());
    nodes_.emplace_back();
  } else {
    n = spare_.back();
    spare_.pop_back();
  }
  nodes_[n] = Node{offset, length, kNone, kNone};
  set_next_age(nodes_[n]);
  link(n);
  ++count_;
  total_ += length;
  return n;
}

void FreeList::discard(std::int32_t key) {
  if (BoundaryMap::Entry* e = bounds_.find(key)) bounds_.remove_if_unused(*e);
}

bool FreeList::insert(std::int32_t offset, std::int32_t length) {
  const std::int64_t end = std::int64_t{offset} + length;
  // A second stretch at one offset, or ending where another ends, could only come from a
  // damaged list; it is dropped.
  bounds_.make_room(2);
  BoundaryMap::Entry& at_start = bounds_.add_entry(offset);
  if (at_start.begins != kNone) return false;   // an entry that was there: nothing to undo
  BoundaryMap::Entry* at_end = nullptr;
  if (end <= INT32_MAX) {
    at_end = &bounds_.add_entry(static_cast<std::int32_t>(end));
    if (at_end->ends != kNone) {
      bounds_.remove_if_unused(at_start);
      return false;
    }
  }
  const std::int32_t n = new_node(offset, length);
  at_start.begins = n;
  if (at_end) at_end->ends = n;
  return true;
}

bool FreeList::add_near(std::int32_t offset, std::int32_t length) {
  const std::int64_t end = std::int64_t{offset} + length;
  if (end > INT32_MAX) return false;
  const auto end32 = static_cast<std::int32_t>(end);
  bounds_.make_room(2);
  BoundaryMap::Entry& at_start = bounds_.add_entry(offset);
  BoundaryMap::Entry& at_end = bounds_.add_entry(end32);
  // The entries made just now go again when the general merge must decide (removing one may
  // move the other, so both are looked up anew).
  auto give_up = [&] {
    discard(offset);
    discard(end32);
    return false;
  };
  // A stretch that begins or ends where this one does: a damaged store.
  if (at_start.begins != kNone || at_end.ends != kNone) return give_up();
  const std::int32_t before = at_start.ends;   // ends where this one begins
  const std::int32_t after = at_end.begins;    // begins where this one ends
  if (before == kNone && after == kNone) {
    const std::int32_t n = new_node(offset, length);
    at_start.begins = n;
    at_end.ends = n;
    return true;
  }
  // One or two neighbours: the merged stretch is final when nothing touches it in turn,
  // which only a list loaded with touching stretches can show.
  const std::int32_t low = before != kNone ? nodes_[before].offset : offset;
  const std::int64_t high =
      after != kNone ? std::int64_t{nodes_[after].offset} + nodes_[after].length : end;
  BoundaryMap::Entry* at_high = nullptr;
  if (after != kNone) {
    if (high > INT32_MAX) return give_up();
    at_high = bounds_.find(static_cast<std::int32_t>(high));
    if (at_high == nullptr || at_high->begins != kNone) return give_up();
  }
  if (before != kNone) {
    const BoundaryMap::Entry* at_low = bounds_.find(low);
    if (at_low == nullptr || at_low->ends != kNone) return give_up();
  }
  // The merged stretch takes the node of a neighbour (the one before it when there are two,
  // whose entry at `low` stays) and is the youngest of its length.
  const std::int32_t keep = before != kNone ? before : after;
  if (before != kNone) at_start.ends = kNone;
  else at_start.begins = keep;
  if (after != kNone) at_end.begins = kNone;
  else at_end.ends = keep;
  if (at_high) at_high->ends = keep;
  unlink(keep);
  if (before != kNone && after != kNone) {
    // The stretch after is absorbed whole: its node goes; its bytes stay counted in `keep`.
    unlink(after);
    nodes_[after].length = 0;
    spare_.push_back(after);
    --count_;
  }
  nodes_[keep].offset = low;
  nodes_[keep].length = static_cast<std::int32_t>(high - low);
  set_next_age(nodes_[keep]);
  link(keep);
  total_ += length;
  bounds_.remove_if_unused(at_start);
  discard(end32);
  return true;
}

bool FreeList::cut_front(std::int32_t n, std::int32_t length) {
  const std::int32_t offset = nodes_[n].offset;
  const std::int64_t end = std::int64_t{offset} + nodes_[n].length;
  const std::int32_t rest = offset + length;
  bounds_.make_room(1);
  BoundaryMap::Entry& at_rest = bounds_.add_entry(rest);
  // An entry that was there names a stretch that begins or ends inside this one.
  if (at_rest.names_a_node()) return false;
  // The rest ends where the stretch ends; a stretch that begins there would touch it.
  BoundaryMap::Entry* at_end = end <= INT32_MAX ? bounds_.find(static_cast<std::int32_t>(end)) : nullptr;
  if (at_end && at_end->begins != kNone) {
    bounds_.remove_if_unused(at_rest);
    return false;
  }
  at_rest.begins = n;
  BoundaryMap::Entry* at_start = bounds_.find(offset);
  at_start->begins = kNone;
  bounds_.remove_if_unused(*at_start);
  // The rest is a new stretch: the youngest of its length.
  unlink(n);
  nodes_[n].offset = rest;
  nodes_[n].length -= length;
  set_next_age(nodes_[n]);
  link(n);
  total_ -= length;
  return true;
}

void FreeList::erase(std::int32_t n) {
  unlink(n);
  const Node& node = nodes_[n];
  if (BoundaryMap::Entry* e = bounds_.find(node.offset); e && e->begins == n) {
    e->begins = kNone;
    bounds_.remove_if_unused(*e);
  }
  const std::int64_t end = std::int64_t{node.offset} + node.length;
  if (end <= INT32_MAX) {
    if (BoundaryMap::Entry* e = bounds_.find(static_cast<std::int32_t>(end)); e && e->ends == n) {
      e->ends = kNone;
      bounds_.remove_if_unused(*e);
    }
  }
  --count_;
  total_ -= node.length;
  nodes_[n].length = 0;   // marks the node as spare
  spare_.push_back(n);
}

namespace {

bool loadable(const FreeBlock& b, std::int64_t end) {
  return b.offset >= 0 && b.length > 0 && std::int64_t{b.offset} + b.length <= end &&
         std::int64_t{b.offset} + b.length <= INT32_MAX;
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
  if (!loadable(block, INT32_MAX)) return false;
  const std::int64_t end = std::int64_t{block.offset} + block.length;
  for (const Node& node : nodes_) {
    if (node.length == 0) continue;   // spare
    if (node.offset < end && block.offset < std::int64_t{node.offset} + node.length) return false;
  }
  return insert(block.offset, block.length);
}

std::size_t FreeList::load(std::span<const FreeBlock> entries, std::int64_t end) {
  clear();
  std::vector<FreeBlock> valid;
  valid.reserve(entries.size());
  for (const FreeBlock& b : entries)
    if (loadable(b, end)) valid.push_back(b);
  bounds_.reserve(2 * valid.size());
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
  if (stretch == length) {
    erase(n);
    return offset;
  }
  // The rest usually touches nothing and stays where it was, as the youngest of its length;
  // otherwise it goes back through add(), which merges it.
  if (cut_front(n, length)) return offset;
  erase(n);
  add(offset + length, stretch - length);
  return offset;
}

void FreeList::add(std::int32_t offset, std::int32_t length) {
  if (length <= 0) return;
  // The usual adds: a freed record that touches nothing, or one or two stretches that
  // touch nothing else.
  if (add_near(offset, length)) return;
  // Absorb neighbours until none touches; with a list that keeps its rule this takes at
  // most one on each side.
  for (bool absorbed = true; absorbed;) {
    absorbed = false;
    const std::int64_t end = std::int64_t{offset} + length;
    if (end <= INT32_MAX) {
      const BoundaryMap::Entry* e = bounds_.find(static_cast<std::int32_t>(end));
      const std::int32_t after = e ? e->begins : kNone;
      if (after != kNone) {
        length += nodes_[after].length;
        erase(after);
        absorbed = true;
      }
    }
    const BoundaryMap::Entry* e = bounds_.find(offset);
    const std::int32_t before = e ? e->ends : kNone;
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
