#pragma once
// A map from 32-bit offsets to small numbers (the free list's nodes), for the merge of
// add_free_block: which stretch begins at an offset, which one ends there. Open addressing
// with linear probing in a table of a power of two at most three quarters full (small
// enough to stay in the processor's caches next to the store's blocks), removal by shifting
// the following entries back, so a lookup is one or two reads of neighbouring slots. The
// free list of a store holds about one stretch per hundred records; an ordered index spent
// several cache misses per question there, and the merge only ever asks for exact offsets.

#include <cstdint>
#include <vector>

namespace vx {

class OffsetMap {
 public:
  static constexpr std::int32_t kNone = -1;

  OffsetMap() { clear(); }
  // Empties the map and gives back all but a small table.
  void clear();
  // Makes room for n entries without growing again.
  void reserve(std::size_t n);
  std::size_t size() const { return count_; }

  // The value stored for `key`, or kNone.
  std::int32_t find(std::int32_t key) const {
    for (std::size_t i = home(key);; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (s.value == kNone) return kNone;
      if (s.key == key) return s.value;
    }
  }
  // Stores `value` (>= 0) for `key`; false (nothing changed) when `key` is there already.
  bool insert(std::int32_t key, std::int32_t value);
  // Removes `key`; nothing when it is not there.
  void erase(std::int32_t key);

 private:
  struct Slot {
    std::int32_t key;
    std::int32_t value;   // kNone: the slot is empty
  };
  std::size_t home(std::int32_t key) const {
    return static_cast<std::size_t>(
        (std::uint64_t{static_cast<std::uint32_t>(key)} * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  void rebuild(std::size_t capacity);

  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  int shift_ = 64;
  std::size_t count_ = 0;
};

}  // namespace vx
