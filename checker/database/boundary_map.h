#pragma once
// The free list's index by offset, for the merge of add_free_block: for an offset of DUPE.IDX,
// the stretch (a free-list node) that begins there and the one that ends there. One entry
// holds both, so the usual add (a freed record whose neighbours are records) settles both of
// its sides in two probes and no more, and the rest of a best fit keeps the entry of the end
// it shares with the stretch it came from.
//
// Open addressing with linear probing in a table of a power of two at most three quarters
// full, removal by shifting the following entries back, so an entry is one or two reads of
// neighbouring slots. Between the free list's operations every entry names a node at one
// side at least: one that names none is removed as the operation ends.
//
// Pointers to entries stay valid until the next call that adds or removes an entry (and, for
// add_entry, only within the room that make_room promised).

#include <cstdint>
#include <vector>

namespace vx {

class BoundaryMap {
 public:
  static constexpr std::int32_t kNone = -1;

  struct Entry {
    std::int32_t key;
    std::int32_t begins;   // node whose stretch begins at key, or kNone
    std::int32_t ends;     // node whose stretch ends at key, or kNone
    bool names_a_node() const { return begins != kNone || ends != kNone; }
  };

  BoundaryMap() { clear(); }
  // Empties the map and gives back all but a small table.
  void clear();
  // Makes room for n entries in all without growing again.
  void reserve(std::size_t n);
  // Makes room for `more` entries beyond those in use, so that as many add_entry calls that
  // follow neither grow the table nor move an entry.
  void make_room(std::size_t more) {
    if (4 * (count_ + more) > 3 * slots_.size()) reserve(count_ + more);
  }
  std::size_t size() const { return count_; }

  // The entry of `key`, or nullptr.
  Entry* find(std::int32_t key) {
    for (std::size_t i = home(key);; i = (i + 1) & mask_) {
      Entry& e = slots_[i];
      if (e.begins == kEmpty) return nullptr;
      if (e.key == key) return &e;
    }
  }
  // The entry of `key`, made when there is none: a new entry names no node (the caller sets
  // a side, or removes it again before its operation ends). Requires room for one more entry
  // (make_room).
  Entry& add_entry(std::int32_t key) {
    for (std::size_t i = home(key);; i = (i + 1) & mask_) {
      Entry& e = slots_[i];
      if (e.begins == kEmpty) {
        e = Entry{key, kNone, kNone};
        ++count_;
        return e;
      }
      if (e.key == key) return e;
    }
  }
  // Removes the entry when it names no node; nothing otherwise. `e` must be an entry of this
  // map.
  void remove_if_unused(Entry& e);

 private:
  std::size_t home(std::int32_t key) const {
    return static_cast<std::size_t>(
        (std::uint64_t{static_cast<std::uint32_t>(key)} * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  void rebuild(std::size_t capacity);

  std::vector<Entry> slots_;
  std::size_t mask_ = 0;
  int shift_ = 64;
  static constexpr std::int32_t kEmpty = -2;   // in `begins`: the slot holds no entry
  std::size_t count_ = 0;
};

}  // namespace vx
