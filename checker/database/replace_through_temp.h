#pragma once
// Rebuilding one file of the store (DUPE.IXX when the directory doubles, DUPE.IZX at every
// close) through the temporary TEMPHASH.~~~.
//
// The temporary lies beside the store and takes the place of the old file in one atomic
// replace, after its bytes are on disk; until then the old file is untouched. So at every
// moment the store's file is either wholly old or wholly new, and a failure anywhere leaves
// the old one. While the run journals, all of the old file is journaled, with the new file's
// bytes over it (and the journal synced) before the replace, so a rollback can put it back,
// and only into a file this run wrote.

#include <functional>
#include <string_view>

#include "checker/database/dupe_db.h"
#include "platform/file_stream.h"

namespace vx {

enum class StoreFile { ixx, izx };

// Whether the new file and its name are synced before the replace returns. Deferred only
// where the run's commit record covers the file (the clean close of a journaled run), so
// that the next open can tell whether the new file reached the disk.
enum class Durability { synced, deferred };

// Writes the new content through `write_content` (given the temporary, positioned at 0;
// returns false to give up), then replaces the store's file with it and opens the new file
// again into its field of `db`. false when the temporary cannot be made or written, the
// replace fails (the old file stays, opened again) or the reopen fails (the field is then
// closed). A stale temporary from an earlier failure is removed first. When the journal
// cannot take the old file, nothing is replaced and db.failed_write is set. With
// Durability::deferred the temporary is flushed, not synced, and the replace syncs nothing.
[[nodiscard]] bool replace_through_temp(DupeDatabase& db, StoreFile which,
                                        const std::function<bool(FileStream&)>& write_content,
                                        Durability durability = Durability::synced);

}  // namespace vx
