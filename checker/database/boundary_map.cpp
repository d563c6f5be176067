#include "checker/database/boundary_map.h"

#include <bit>

namespace vx {

namespace {
constexpr std::size_t kSmallTable = 64;
}

void BoundaryMap::clear() {
  slots_.clear();
  rebuild(kSmallTable);
}

void BoundaryMap::rebuild(std::size_t capacity) {
  std::vector<Entry> old;
  old.swap(slots_);
  slots_.assign(capacity, Entry{0, kEmpty, kNone});
  mask_ = capacity - 1;
  shift_ = 64 - std::countr_zero(capacity);
  count_ = 0;
  for (const Entry& e : old) {
    if (e.begins == kEmpty) continue;
    Entry& moved = add_entry(e.key);
    moved.begins = e.begins;
    moved.ends = e.ends;
  }
}

void BoundaryMap::reserve(std::size_t n) {
  std::size_t capacity = slots_.size();
  while (3 * capacity < 4 * n) capacity *= 2;
  if (capacity != slots_.size()) rebuild(capacity);
}

void BoundaryMap::remove_if_unused(Entry& e) {
  if (e.names_a_node()) return;
  std::size_t i = static_cast<std::size_t>(&e - slots_.data());
  // Shift back every following entry whose home lies at or before the hole, so that no
  // probe sequence meets an empty slot before its key.
  for (std::size_t j = (i + 1) & mask_;; j = (j + 1) & mask_) {
    const Entry& s = slots_[j];
    if (s.begins == kEmpty) break;
    const std::size_t h = home(s.key);
    if (((j - h) & mask_) >= ((j - i) & mask_)) {
      slots_[i] = s;
      i = j;
    }
  }
  slots_[i].begins = kEmpty;
  slots_[i].ends = kNone;
  --count_;
}

}  // namespace vx
