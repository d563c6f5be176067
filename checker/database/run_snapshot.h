#pragma once
// DUPE.SAV: the store as it was when the current run opened it, so that a run that ends
// without its close (killed, crashed, power lost) never leaves a half-changed store behind.
//
// Before its first change a run copies the three files into DUPE.SA~, syncs it and puts it
// in place as DUPE.SAV in one atomic replace. A clean close deletes DUPE.SAV once the three
// files are complete. An open that finds DUPE.SAV knows the last run never closed: it writes
// the saved files back (DUPE.IXX and DUPE.IZX through TEMPHASH.~~~, DUPE.IDX in place,
// since DUPE.IDX is the lock) and keeps DUPE.SAV as the saving of its own run.
//
// Layout (little-endian): magic "DUPESAV1" (8 bytes), the lengths of DUPE.IDX, DUPE.IXX and
// DUPE.IZX (4 bytes each), their bytes in that order, then the CRC-32 of everything before
// it (4 bytes).

#include <cstdint>
#include <string>

#include "checker/database/dupe_db.h"

namespace vx {

std::string saved_store_name(const std::string& base);   // base + ".SAV"

// Saves the store unless this run already did. false when the copy could not be made; the
// run must then change nothing.
[[nodiscard]] bool ensure_saved(DupeDatabase& db);

enum class RestoreResult { nothing_saved, restored, failed };

// Puts the saved store back if DUPE.SAV exists. On `restored`, `idx_tail` is the offset where
// the saved DUPE.IDX ended; anything behind it was written by the run that never closed, is
// no part of the restored store, and the caller frees it. `failed` when DUPE.SAV is damaged or
// a write fails; the store must then not be used (DUPE.SAV stays for the next attempt).
[[nodiscard]] RestoreResult restore_saved(DupeDatabase& db, std::int64_t& idx_tail);

// Deletes DUPE.SAV after a clean close. false when the delete failed.
[[nodiscard]] bool discard_saved(DupeDatabase& db);

}  // namespace vx
