#pragma once
// Entries of DUPE.IXX: entry s, at offset 4s, is the offset in DUPE.IDX of the record of
// the bucket that serves slot s.

#include <cstdint>

#include "checker/database/dupe_db.h"

namespace vx {

// Reads entry `slot`. false on a short read or a negative offset (a damaged directory).
[[nodiscard]] bool read_slot(DupeDatabase& db, std::int32_t slot, std::int32_t& offset);
// Points every slot from first to last (inclusive) at `offset`, in ascending order. false
// when a write failed.
[[nodiscard]] bool write_slots(DupeDatabase& db, std::int32_t first, std::int32_t last,
                               std::int32_t offset);

}  // namespace vx
