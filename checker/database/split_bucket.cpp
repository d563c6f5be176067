#include "checker/database/split_bucket.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "checker/database/bucket_io.h"
#include "checker/database/directory_bound.h"
#include "checker/database/double_directory.h"
#include "checker/database/dupe_header.h"
#include "checker/database/slot_hash.h"

namespace vx {

namespace {

void report_overflow() {
  std::fputs("Bucket size overflow!", stdout);
  std::fflush(stdout);
}

bool keys_distinct(const Bucket& bucket) {
  std::array<std::uint32_t, BUCKET_CAPACITY> sorted{};
  std::copy_n(bucket.keys.begin(), bucket.key_count, sorted.begin());
  std::sort(sorted.begin(), sorted.begin() + bucket.key_count);
  return std::adjacent_find(sorted.begin(), sorted.begin() + bucket.key_count) ==
         sorted.begin() + bucket.key_count;
}

// Moves key i, with its sizes, to the end of `to`, closing the gap in `from`.
void move_key(Bucket& from, int i, Bucket& to) {
  to.keys[to.key_count] = from.keys[i];
  (void)to.sizes.append_list(from.sizes[i]);   // `to` holds fewer keys than `from` had
  ++to.key_count;
  for (int j = i; j + 1 < from.key_count; ++j) from.keys[j] = from.keys[j + 1];
  from.sizes.erase_list(i);
  --from.key_count;
  from.keys[from.key_count] = 0;
}

}  // namespace

bool split_bucket(DupeDatabase& db, Bucket& bucket) {
  DupeHeader header;
  if (!read_valid_header(db, header) || bucket.key_count == 0) return false;
  int depth = header.global_depth;
  std::int32_t top = header.top_slot;
  if (bucket.local_depth >= MAX_DEPTH || !keys_distinct(bucket)) {
    // Distinct keys never need a split this deep; going on would take the depths beyond
    // what 32-bit slots can address, or split without end.
    report_overflow();
    return false;
  }
  // Every key must lie in the block the bucket was read through, or the halves computed
  // from its first key would claim slots of other buckets.
  const SlotRange served{bucket.first_slot, bucket.last_slot};
  for (int i = 0; i < bucket.key_count; ++i) {
    if (slot_range(bucket.local_depth, depth, slot_of(bucket.keys[i], depth)) != served) {
      report_overflow();
      return false;
    }
  }
  if (bucket.local_depth == depth) {
    switch (directory_growth(db, header)) {
      case DirectoryGrowth::allowed: break;
      case DirectoryGrowth::bounded: db.notices.directory_bound = true; return false;
      case DirectoryGrowth::unreadable: return false;
    }
    if (!double_directory(db)) return false;
    depth += 1;
    top = 2 * top + 1;
  }
  const int local = bucket.local_depth + 1;
  bucket.local_depth = static_cast<std::uint8_t>(local);
  Bucket& upper = db.work->upper;
  free_size_lists(upper);
  upper.local_depth = static_cast<std::uint8_t>(local);

  const std::int32_t c = slot_of(bucket.keys[0], depth);
  const SlotRange block = slot_range(local - 1, depth, c);
  const std::int32_t half = (block.last - block.first - 1) / 2;
  // Both halves in the new numbering, set before the release, which finds the old record
  // through first_slot: after a doubling the old first_slot names another bucket's slot.
  bucket.first_slot = block.first;
  bucket.last_slot = block.first + half;
  upper.first_slot = block.last - half;
  upper.last_slot = block.last;

  for (int i = 0; i < bucket.key_count;) {
    const std::int32_t s = slot_of(bucket.keys[i], depth);
    if (s >= upper.first_slot && s <= upper.last_slot) {
      move_key(bucket, i, upper);
    } else {
      ++i;
    }
  }
  const bool ok = write_header(db, {static_cast<std::uint8_t>(depth), top}) &&
                  release_bucket_space(db, bucket) && write_bucket(db, bucket) &&
                  write_bucket(db, upper);
  free_size_lists(upper);
  return ok;
}

}  // namespace vx
