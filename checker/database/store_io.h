#pragma once
// Exact reads and writes at an offset of one of the store's streams. A short read is a
// failure the caller reports; a short or refused write also marks the run as failed, so
// that its close keeps DUPE.SAV and the next open rolls the store back.

#include <cstddef>
#include <cstdint>

#include "checker/database/dupe_db.h"
#include "platform/file_stream.h"

namespace vx {

// Seeks to `offset` (>= 0) and reads exactly n bytes. false otherwise.
[[nodiscard]] bool read_at(FileStream& file, std::int64_t offset, void* buffer, std::size_t n);
// Reads exactly n bytes at the current position.
[[nodiscard]] bool read_exact(FileStream& file, void* buffer, std::size_t n);
// Seeks to `offset` and writes n bytes, after prepare_change. false when prepare_change
// refuses, or when the stream took fewer bytes (then db.failed_write is set).
[[nodiscard]] bool write_at(DupeDatabase& db, FileStream& file, std::int64_t offset,
                            const void* buffer, std::size_t n);
// Whether the run may still change the store: open for update and no write failed so far.
bool store_may_change(const DupeDatabase& db);
// Called before every change: the store must be open for update, no write may have failed,
// and the store as it was at open must be saved in DUPE.SAV (made now, before the first
// change of the run). false when any of this does not hold; nothing may then be written.
[[nodiscard]] bool prepare_change(DupeDatabase& db);

}  // namespace vx
