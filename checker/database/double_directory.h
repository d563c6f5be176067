#pragma once
// Doubling the directory, when a bucket that must split already uses all its bits.

#include "checker/database/dupe_db.h"

namespace vx {

// Rebuilds DUPE.IXX with every entry written twice (entry s becomes 2s and 2s + 1, which is
// what the reversed slot numbering needs), through TEMPHASH.~~~. Every whole entry up to the
// end of the file is copied. Does not write the header; the split does. false, with DUPE.IXX
// unchanged, when it holds fewer than 2^depth entries, the depth is already 31, the store may
// not change, or the rebuild fails.
[[nodiscard]] bool double_directory(DupeDatabase& db);

}  // namespace vx
