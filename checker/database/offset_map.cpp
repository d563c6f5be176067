/*
 * Stores keys by linear probing from a hashed home slot; a value of kNone marks a free slot.
 * Insertion grows the table early, so a free slot remains to end a probe. Removal closes its hole
 * instead of leaving a marker.
 */
#include "checker/database/offset_map.h"

#include <bit>

namespace vx {

namespace {
constexpr std::size_t kSmallTable = 64;
}

void OffsetMap::clear() {
  slots_.clear();
  rebuild(kSmallTable);
}

void OffsetMap::rebuild(std::size_t capacity) {
  std::vector<Slot> old;
  old.swap(slots_);
  slots_.assign(capacity, Slot{0, kNone});
  mask_ = capacity - 1;
  // For 64 slots the shift is 58, so home keeps the top six bits, 0 to 63.
  shift_ = 64 - std::countr_zero(capacity);
  count_ = 0;
  for (const Slot& s : old)
    if (s.value != kNone) (void)insert(s.key, s.value);
}

void OffsetMap::reserve(std::size_t n) {
  std::size_t capacity = slots_.size();
  while (3 * capacity < 4 * n) capacity *= 2;
  if (capacity != slots_.size()) rebuild(capacity);
}

bool OffsetMap::insert(std::int32_t key, std::int32_t value) {
  // With 48 entries in 64 slots the next call doubles the table, even for a key already there.
  if (4 * (count_ + 1) > 3 * slots_.size()) rebuild(2 * slots_.size());
  for (std::size_t i = home(key);; i = (i + 1) & mask_) {
    Slot& s = slots_[i];
    if (s.value == kNone) {
      s = Slot{key, value};
      ++count_;
      return true;
    }
    if (s.key == key) return false;
  }
}

void OffsetMap::erase(std::int32_t key) {
  std::size_t i = home(key);
  for (;; i = (i + 1) & mask_) {
    if (slots_[i].value == kNone) return;
    if (slots_[i].key == key) break;
  }
  // Shift back every following entry whose home lies at or before the hole, so that no
  // probe sequence meets an empty slot before its key.
  for (std::size_t j = (i + 1) & mask_;; j = (j + 1) & mask_) {
    const Slot& s = slots_[j];
    if (s.value == kNone) break;
    const std::size_t h = home(s.key);
    // With the hole at 5 and an entry at 7, home 4 moves (3 >= 2) but home 6 stays (1 < 2).
    if (((j - h) & mask_) >= ((j - i) & mask_)) {
      slots_[i] = s;
      i = j;
    }
  }
  slots_[i].value = kNone;
  --count_;
}

}  // namespace vx
