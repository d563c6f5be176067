/*
 * Takes a key to its bucket through the header and the directory, then adds a size to that bucket
 * in memory and writes the record back. Both steps work on the caller's Bucket. After a split the
 * caller must locate the key again.
 */
#include "checker/database/locate_bucket.h"

#include "checker/database/bucket_io.h"
#include "checker/database/directory_bound.h"
#include "checker/database/dupe_header.h"
#include "checker/database/slot_hash.h"
#include "checker/database/split_bucket.h"

namespace vx {

Locate locate_bucket(DupeDatabase& db, std::uint32_t key, Bucket& bucket, DupeHeader* read) {
  DupeHeader header;
  if (!read_valid_header(db, header)) return Locate::unreadable;
  if (read) *read = header;
  const std::int32_t slot = slot_of(key, header.global_depth);
  if (header.top_slot < slot) return Locate::beyond_top;
  if (!read_bucket_under(db, header, slot, bucket)) return Locate::unreadable;
  return find_key(bucket, key) >= 0 ? Locate::found : Locate::absent;
}

InsertStep insert_into_bucket(DupeDatabase& db, Bucket& bucket, std::uint32_t key,
                              std::uint32_t size) {
  const int index = find_key(bucket, key);
  if (index >= 0) {
    // A 128th size would need a count byte that the reader takes as negative.
    if (!bucket.sizes.push_back(index, size)) return InsertStep::refused;
  } else if (bucket.key_count >= BUCKET_CAPACITY) {
    return split_bucket(db, bucket) ? InsertStep::again : InsertStep::refused;
  } else {
    // Size list i belongs to keys[i], so a new list may only be appended while both counts agree;
    // the key follows once the append has succeeded.
    if (bucket.sizes.lists() != bucket.key_count || !bucket.sizes.append_list({&size, 1}))
      return InsertStep::refused;
    bucket.keys[bucket.key_count] = key;
    ++bucket.key_count;
  }
  // The stored record is released first, while the directory still names it.
  if (!release_bucket_space(db, bucket) || !write_bucket(db, bucket)) return InsertStep::refused;
  // Counted only after the write succeeded, and not for a size added to an existing key.
  if (index < 0) note_new_key(db);
  return InsertStep::done;
}

}  // namespace vx
