#pragma once
// Splitting a full bucket, and doubling the directory when the bucket uses all its bits.

#include "checker/database/bucket.h"
#include "checker/database/dupe_db.h"

namespace vx {

// Splits the full bucket that locate_bucket read: its block of slots is halved, keys whose
// bit L (the old local depth) is 1 move to a new bucket that takes the upper half, both
// halves get local depth L + 1 and are written, the header is rewritten. The directory
// doubles first when L equals the global depth. On return `bucket` holds the lower half.
// false, with nothing written, when the bucket cannot be split soundly: local depth 31
// (then "Bucket size overflow!" goes to standard output), keys that repeat or lie outside
// the bucket's block (a damaged store, same message), or a read or write that failed.
[[nodiscard]] bool split_bucket(DupeDatabase& db, Bucket& bucket);

// Rebuilds DUPE.IXX with every entry written twice (entry s becomes 2s and 2s + 1), through
// TEMPHASH.~~~. Does not write the header. false, with DUPE.IXX unchanged, when it holds
// fewer than 2^depth entries, the depth is already 31, or the rebuild fails.
[[nodiscard]] bool double_directory(DupeDatabase& db);

}  // namespace vx
