#pragma once
// Writing an empty store into the three open files: global depth 0, one empty bucket of
// local depth 0 at offset 0 of DUPE.IDX, slot 0 pointing at it, an empty free list.

#include "checker/database/dupe_db.h"

namespace vx {

// DUPE.IZX is written whole first, then DUPE.IXX, and DUPE.IDX last: a store whose DUPE.IDX
// is still empty counts as not created, so a creation cut short anywhere is simply done
// again by the next open. false when a write failed.
[[nodiscard]] bool init_database(DupeDatabase& db);

}  // namespace vx
