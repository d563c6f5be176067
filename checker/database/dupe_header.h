#pragma once
// The header at the start of DUPE.IZX: global_depth (1 byte) and top_slot (4 bytes,
// signed, always 2^global_depth - 1). It is read from the file by every operation and
// written in place when the directory grows; it is not kept in memory.

#include <cstdint>

#include "checker/database/dupe_db.h"

namespace vx {

struct DupeHeader {
  std::uint8_t global_depth = 0;
  std::int32_t top_slot = 0;
  friend bool operator==(const DupeHeader&, const DupeHeader&) = default;
};

inline constexpr int HEADER_BYTES = 5;

// Reads the 5 bytes at offset 0 of DUPE.IZX. false on a short read, and then `header` is
// left as it was.
[[nodiscard]] bool read_header(DupeDatabase& db, DupeHeader& header);
// Reads the header and checks it: global depth at most 31 and top_slot = 2^depth - 1.
// false on a short read or a header that breaks that rule (a damaged store).
[[nodiscard]] bool read_valid_header(DupeDatabase& db, DupeHeader& header);
// Writes the 5 bytes at offset 0 of DUPE.IZX. false when the stream refused them.
[[nodiscard]] bool write_header(DupeDatabase& db, const DupeHeader& header);

bool header_is_valid(const DupeHeader& header);

}  // namespace vx
