#pragma once
// Exact reads and writes at an offset of one of the store's streams. Every write of the
// store's three files during a run goes through write_at, which journals the original bytes
// first (checker/database/run_journal.h). A short read is a failure the caller reports; a
// short or refused write also marks the run as failed, so that its close keeps the journal
// and the next open rolls the store back.

#include <cstddef>
#include <cstdint>

#include "checker/database/dupe_db.h"
#include "platform/file_stream.h"

namespace vx {

// Seeks to `offset` (>= 0) and reads exactly n bytes. false otherwise.
[[nodiscard]] bool read_at(FileStream& file, std::int64_t offset, void* buffer, std::size_t n);
// Reads exactly n bytes at the current position.
[[nodiscard]] bool read_exact(FileStream& file, void* buffer, std::size_t n);
// Seeks to `offset` and writes n bytes into `file` (one of db's three streams), after
// prepare_change and after the range's original bytes are journaled. false when either
// refuses (then db.failed_write is set), or when the stream took fewer bytes (the same).
[[nodiscard]] bool write_at(DupeDatabase& db, FileStream& file, std::int64_t offset,
                            const void* buffer, std::size_t n);
// Whether the run may still change the store: open for update and no write failed so far.
bool store_may_change(const DupeDatabase& db);
// Called before every change: the store must be open for update, no write may have failed,
// and the run's journal must exist (created now, before the first change of the run). false
// when any of this does not hold (db.failed_write is then set when the journal could not be
// made); nothing may then be written.
[[nodiscard]] bool prepare_change(DupeDatabase& db);

}  // namespace vx
