/*
 * Packs the header field by field into a byte array and back, so the layout in DUPE.IZX does not
 * depend on the struct's padding.
 */
#include "checker/database/dupe_header.h"

#include <array>

#include "checker/database/bucket.h"
#include "checker/database/little_endian.h"
#include "checker/database/store_io.h"

namespace vx {

bool read_header(DupeDatabase& db, DupeHeader& header) {
  std::array<std::uint8_t, HEADER_BYTES> bytes{};
  if (!read_at(db.izx_file, 0, bytes.data(), bytes.size())) return false;
  header.global_depth = bytes[0];
  header.top_slot = static_cast<std::int32_t>(get_u32(&bytes[1]));
  return true;
}

bool header_is_valid(const DupeHeader& header) {
  // The depth test must come first: shifting a 32-bit one by 32 or more is undefined. Depth 3
  // needs top_slot 7; depth 31 gives 2147483647, which still fits.
  return header.global_depth <= MAX_DEPTH &&
         header.top_slot == static_cast<std::int32_t>((std::uint32_t{1} << header.global_depth) - 1);
}

bool read_valid_header(DupeDatabase& db, DupeHeader& header) {
  // Read into a local, so a header that fails the check never reaches the caller.
  DupeHeader read;
  if (!read_header(db, read) || !header_is_valid(read)) return false;
  header = read;
  return true;
}

bool write_header(DupeDatabase& db, const DupeHeader& header) {
  // Done before the write, so it holds even when the write fails.
  forget_looked_up(db);
  std::array<std::uint8_t, HEADER_BYTES> bytes{};
  bytes[0] = header.global_depth;
  put_u32(&bytes[1], static_cast<std::uint32_t>(header.top_slot));
  return write_at(db, db.izx_file, 0, bytes.data(), bytes.size());
}

}  // namespace vx
