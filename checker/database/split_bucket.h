#pragma once
// Splitting a full bucket.

#include "checker/database/bucket.h"
#include "checker/database/dupe_db.h"

namespace vx {

// Splits the full bucket that locate_bucket read: its block of slots is halved, keys whose
// bit L (the old local depth) is 1 move to a new bucket that takes the upper half, both
// halves get local depth L + 1 and are written, the header is rewritten. The directory
// doubles first when L equals the global depth. On return `bucket` holds the lower half.
// false, with nothing written, when the bucket cannot be split soundly: local depth 31
// (then "Bucket size overflow!" goes to standard output), keys that repeat or lie outside
// the bucket's block (a damaged store, same message), a doubling that the directory's bound
// refuses (checker/database/directory_bound.h; then db.notices.directory_bound is set), or a
// read or write that failed.
[[nodiscard]] bool split_bucket(DupeDatabase& db, Bucket& bucket);

}  // namespace vx
