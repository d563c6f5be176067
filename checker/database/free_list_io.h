#pragma once
// The free list's place in DUPE.IZX: after the 5-byte header, pairs of offset and length
// (4 bytes each, signed), in list order, ended by the pair -1, -1. The reader knows the end
// by the length -1 alone, or by the end of the file; bytes after the marker are never read.

#include "checker/database/dupe_db.h"
#include "checker/database/dupe_header.h"
#include "checker/database/replace_through_temp.h"

namespace vx {

// The most entries a valid free list of a DUPE.IDX of `idx_length` bytes can hold: its
// stretches lie inside the file, are at least one byte long and never touch, so at most one
// begins in every two bytes.
std::int64_t free_list_capacity(std::int64_t idx_length);

// Reads the list from DUPE.IZX into db.free_list (replacing it). Entries that no store of
// this system writes (negative offset, length of 0 or less, not inside DUPE.IDX, overlapping
// an earlier entry) are dropped. Only free_list_capacity entries are read: a file that has
// more before its end marker is damaged, and the rest is ignored (only space is lost; the
// close writes the file anew), so the memory the read takes is in proportion to DUPE.IDX,
// whatever the length of DUPE.IZX. A file too short for its header gives an empty list.
// false when a file cannot be read or measured.
[[nodiscard]] bool load_free_list(DupeDatabase& db);

// The bytes of DUPE.IZX for `header` and `list`.
std::vector<std::uint8_t> encode_control_file(const DupeHeader& header, const FreeList& list);

// Rewrites DUPE.IZX with `bytes` (through TEMPHASH.~~~, synced or not as `durability` says).
// false when the rewrite failed; the old DUPE.IZX then stays.
[[nodiscard]] bool write_control_file(DupeDatabase& db, const std::vector<std::uint8_t>& bytes,
                                      Durability durability);

// Rewrites DUPE.IZX with the header and the free list (through TEMPHASH.~~~, synced or not
// as `durability` says) and empties the list. false when the rewrite failed; the old
// DUPE.IZX then stays and the list is still emptied.
[[nodiscard]] bool save_free_list(DupeDatabase& db, const DupeHeader& header,
                                  Durability durability = Durability::synced);

}  // namespace vx
