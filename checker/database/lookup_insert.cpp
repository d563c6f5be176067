// The two operations that the checker performs on the store.
#include <span>

#include "checker/database/bucket.h"
#include "checker/database/directory_io.h"
#include "checker/database/dupe_db.h"
#include "checker/database/dupe_header.h"
#include "checker/database/locate_bucket.h"
#include "checker/database/slot_hash.h"
#include "checker/database/store_io.h"

namespace vx {

namespace {

// The lookup's bucket, when the insertion of the same CRC follows it at once: the header
// is read, as by every operation, and the key's directory entry; when both are as the lookup
// found them and nothing was written since, the record is the one the lookup read, and the
// insertion works on the lookup's copy itself (no copy of a bucket is made).
bool take_looked_up(DupeDatabase& db, std::uint32_t crc) {
  DupeWorkspace& work = *db.work;
  const bool same = work.looked_up_valid && work.looked_up_crc == crc;
  work.looked_up_valid = false;   // good for one insertion at most
  if (!same) return false;
  DupeHeader header;
  if (!read_valid_header(db, header) || header.global_depth != work.looked_up_depth ||
      header.top_slot != work.looked_up_top) {
    return false;
  }
  std::int32_t offset = 0;
  if (!read_slot(db, slot_of(crc, header.global_depth), offset) ||
      offset != work.looked_up.stored_offset) {
    return false;
  }
  return true;
}

}  // namespace

std::vector<std::int32_t> dupe_db_lookup(DupeDatabase& db, std::uint32_t crc) {
  std::vector<std::int32_t> result;
  dupe_db_lookup(db, crc, result);
  return result;
}

void dupe_db_lookup(DupeDatabase& db, std::uint32_t crc, std::vector<std::int32_t>& result) {
  if (!dupe_db_is_open(db)) {
    result.assign(1, -1);
    return;
  }
  DupeWorkspace& work = *db.work;
  work.looked_up_valid = false;
  // Read straight into the copy that an insertion of the same CRC may take.
  Bucket& bucket = work.looked_up;
  result.clear();
  DupeHeader header;
  const Locate located = locate_bucket(db, crc, bucket, &header);
  switch (located) {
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
  if (located == Locate::found || located == Locate::absent) {
    work.looked_up_crc = crc;
    work.looked_up_depth = header.global_depth;
    work.looked_up_top = header.top_slot;
    work.looked_up_valid = true;
  } else {
    free_size_lists(bucket);
  }
}

void dupe_db_insert(DupeDatabase& db, std::uint32_t crc, std::uint32_t size) {
  if (!dupe_db_is_open(db)) return;
  if (!store_may_change(db)) {
    forget_looked_up(db);
    return;
  }
  DupeWorkspace& work = *db.work;
  // Each split raises a local depth, which stops at 31, so the loop ends; the bound only
  // guards against a store that changes under us.
  for (int attempt = 0; attempt <= 2 * MAX_DEPTH + 2; ++attempt) {
    Bucket* bucket = &work.found;
    if (attempt == 0 && take_looked_up(db, crc)) {
      bucket = &work.looked_up;
    } else {
      const Locate located = locate_bucket(db, crc, *bucket);
      if (located == Locate::unreadable || located == Locate::beyond_top) {
        free_size_lists(*bucket);
        return;
      }
    }
    const InsertStep step = insert_into_bucket(db, *bucket, crc, size);
    free_size_lists(*bucket);
    if (step != InsertStep::again) return;
  }
}

}  // namespace vx
