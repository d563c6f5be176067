#pragma once
// DUPE.SAV: the whole-store saving that earlier builds of this system made before a run's
// first change (today a run keeps a journal instead, checker/database/run_journal.h). A
// DUPE.SAV found at open means such a build's run never closed: the saved files are put back
// (DUPE.IXX and DUPE.IZX through TEMPHASH.~~~, DUPE.IDX in place, since DUPE.IDX is the lock)
// and DUPE.SAV is deleted once they are all on disk. A repair cut short is done again.
//
// Layout (little-endian): magic "DUPESAV1" (8 bytes), the lengths of DUPE.IDX, DUPE.IXX and
// DUPE.IZX (4 bytes each), their bytes in that order, then the CRC-32 of everything before
// it (4 bytes).

#include <cstdint>
#include <string>

#include "checker/database/dupe_db.h"

namespace vx {

std::string saved_store_name(const std::string& base);   // base + ".SAV"

enum class RestoreResult { nothing_saved, restored, failed };

// Puts the saved store back if DUPE.SAV exists, then deletes DUPE.SAV. Called at open, before
// the run journals anything. On `restored`, `idx_tail` is the offset where
// the saved DUPE.IDX ended; anything behind it was written by the run that never closed, is
// no part of the restored store, and the caller frees it. `failed` when DUPE.SAV is damaged or
// a write or the delete fails; the store must then not be used (DUPE.SAV stays for the next
// attempt).
[[nodiscard]] RestoreResult restore_saved(DupeDatabase& db, std::int64_t& idx_tail);

}  // namespace vx
