// The two operations that the checker performs on the store.
#include <span>

#include "checker/database/bucket.h"
#include "checker/database/dupe_db.h"
#include "checker/database/locate_bucket.h"
#include "checker/database/store_io.h"

namespace vx {

std::vector<std::int32_t> dupe_db_lookup(DupeDatabase& db, std::uint32_t crc) {
  if (!dupe_db_is_open(db)) return {-1};
  Bucket& bucket = db.work->found;
  std::vector<std::int32_t> result;
  switch (locate_bucket(db, crc, bucket)) {
    case Locate::unreadable: result.assign(1, -1); break;
    case Locate::beyond_top:
    case Locate::absent: result.assign(1, 0); break;
    case Locate::found: {
      const std::span<const std::uint32_t> sizes = bucket.sizes[find_key(bucket, crc)];
      result.reserve(1 + sizes.size());
      result.push_back(static_cast<std::int32_t>(sizes.size()));
      for (std::uint32_t size : sizes) result.push_back(static_cast<std::int32_t>(size));
      break;
    }
  }
  free_size_lists(bucket);
  return result;
}

void dupe_db_insert(DupeDatabase& db, std::uint32_t crc, std::uint32_t size) {
  if (!dupe_db_is_open(db) || !store_may_change(db)) return;
  Bucket& bucket = db.work->found;
  // Each split raises a local depth, which stops at 31, so the loop ends; the bound only
  // guards against a store that changes under us.
  for (int attempt = 0; attempt <= 2 * MAX_DEPTH + 2; ++attempt) {
    const Locate located = locate_bucket(db, crc, bucket);
    if (located == Locate::unreadable || located == Locate::beyond_top) break;
    const InsertStep step = insert_into_bucket(db, bucket, crc, size);
    free_size_lists(bucket);
    if (step != InsertStep::again) return;
  }
  free_size_lists(bucket);
}

}  // namespace vx
