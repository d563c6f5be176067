#pragma once
// The free list's place in DUPE.IZX: after the 5-byte header, pairs of offset and length
// (4 bytes each, signed), in list order, ended by the pair -1, -1. The reader knows the end
// by the length -1 alone, or by the end of the file; bytes after the marker are never read.

#include "checker/database/dupe_db.h"
#include "checker/database/dupe_header.h"
#include "checker/database/replace_through_temp.h"

namespace vx {

// Reads the list from DUPE.IZX into db.free_list (replacing it). Entries that no store of
// this system writes (negative offset, length of 0 or less, overlapping an earlier entry)
// are dropped. A file too short for its header gives an empty list. false when the file
// cannot be read.
[[nodiscard]] bool load_free_list(DupeDatabase& db);

// The bytes of DUPE.IZX for `header` and `list`.
std::vector<std::uint8_t> encode_control_file(const DupeHeader& header, const FreeList& list);

// Rewrites DUPE.IZX with the header and the free list (through TEMPHASH.~~~, synced or not
// as `durability` says) and empties the list. false when the rewrite failed; the old
// DUPE.IZX then stays and the list is still emptied.
[[nodiscard]] bool save_free_list(DupeDatabase& db, const DupeHeader& header,
                                  Durability durability = Durability::synced);

}  // namespace vx
