#pragma once
// Reading and placing bucket records in DUPE.IDX.
//
// A changed bucket is never rewritten in place: its stored record is released to the free
// list first (found through the directory entry of its first slot, which still names it),
// then the whole record goes to the best-fitting free stretch or to the end of DUPE.IDX, and
// the directory entries of its block are pointed at it.

#include <cstdint>

#include "checker/database/bucket.h"
#include "checker/database/dupe_db.h"
#include "checker/database/dupe_header.h"

namespace vx {

// Fills `bucket` from the record that serves `slot` (header, directory entry, record), and
// sets its slot range from its local depth. false, with `bucket` holding no keys, on a short
// read or a record that breaks the layout: a key count above 50, a size count of 0 or above
// 127, a local depth above the global depth, or a slot beyond the header's top slot.
[[nodiscard]] bool read_bucket(DupeDatabase& db, std::int32_t slot, Bucket& bucket);
// As read_bucket, under the header that the caller has just read and checked (an operation
// reads the header once, not once more per bucket it reads).
[[nodiscard]] bool read_bucket_under(DupeDatabase& db, const DupeHeader& header, std::int32_t slot,
                                     Bucket& bucket);

// Places the bucket's record (best fit in the free list, else the end of DUPE.IDX), points
// slots first_slot..last_slot at it, then writes the record. false when a write failed.
[[nodiscard]] bool write_bucket(DupeDatabase& db, const Bucket& bucket);

// Hands the stored record of the bucket, found through its first_slot, to the free list.
// When that is the record the bucket was read from (its stored_offset), the length noted
// then is used; otherwise the record is read again. false, with the free list unchanged,
// when the directory entry or the stored record cannot be read.
[[nodiscard]] bool release_bucket_space(DupeDatabase& db, const Bucket& bucket);

}  // namespace vx
