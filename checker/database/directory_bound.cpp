#include "checker/database/directory_bound.h"

#include <array>

#include "checker/database/bucket.h"
#include "checker/database/directory_io.h"
#include "checker/database/slot_hash.h"
#include "checker/database/store_io.h"

namespace vx {

DirectoryGrowth directory_growth(DupeDatabase& db, const DupeHeader& header) {
  const int depth = header.global_depth;
  if (depth < DIRECTORY_FLOOR_DEPTH) return DirectoryGrowth::allowed;
  const std::int64_t entries = std::int64_t{1} << depth;
  const std::int64_t needed = (entries + DIRECTORY_ENTRIES_PER_KEY - 1) / DIRECTORY_ENTRIES_PER_KEY;
  DupeWorkspace& work = *db.work;
  if (work.counted_keys >= needed) return DirectoryGrowth::allowed;
  if (work.counted_keys >= 0 && work.counted_all) return DirectoryGrowth::bounded;

  // Each bucket once: its record's key count, then on past the block of slots it serves. In a
  // store of real files the first few dozen buckets hold enough keys.
  std::int64_t keys = 0;
  std::int64_t slot = 0;
  while (slot < entries && keys < needed) {
    std::int32_t offset = 0;
    if (!read_slot(db, static_cast<std::int32_t>(slot), offset)) return DirectoryGrowth::unreadable;
    std::array<std::uint8_t, 2> head{};   // local depth, key count
    std::int64_t next = slot + 1;
    // A record that cannot be read or breaks the layout holds no keys here, as for a lookup.
    if (read_at(db.idx_file, offset, head.data(), head.size()) && head[0] <= depth &&
        head[1] <= BUCKET_CAPACITY) {
      keys += head[1];
      next = slot_range(head[0], depth, static_cast<std::int32_t>(slot)).last + std::int64_t{1};
    }
    slot = next;
  }
  work.counted_keys = keys;
  work.counted_all = slot >= entries;
  return keys >= needed ? DirectoryGrowth::allowed : DirectoryGrowth::bounded;
}

void note_new_key(DupeDatabase& db) {
  if (db.work && db.work->counted_keys >= 0) ++db.work->counted_keys;
}

void forget_key_count(DupeDatabase& db) {
  if (!db.work) return;
  db.work->counted_keys = -1;
  db.work->counted_all = false;
}

}  // namespace vx
