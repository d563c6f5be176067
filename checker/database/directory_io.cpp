#include "checker/database/directory_io.h"

#include <algorithm>
#include <array>

#include "checker/database/bucket.h"
#include "checker/database/little_endian.h"
#include "checker/database/store_io.h"

namespace vx {

bool read_slot(DupeDatabase& db, std::int32_t slot, std::int32_t& offset) {
  std::array<std::uint8_t, 4> bytes{};
  if (slot < 0 || !read_at(db.ixx_file, std::int64_t{slot} * 4, bytes.data(), 4)) return false;
  const auto value = static_cast<std::int32_t>(get_u32(bytes.data()));
  if (value < 0) return false;
  offset = value;
  return true;
}

bool write_slots(DupeDatabase& db, std::int32_t first, std::int32_t last, std::int32_t offset) {
  forget_looked_up(db);
  if (first < 0 || last < first) return first >= 0;
  // The entries of a block are consecutive: they go out in runs of up to 1024, with the
  // same bytes, in the same order, as one entry after the other.
  constexpr std::int64_t kRun = 1024;
  std::vector<std::uint8_t>& bytes = db.work->bytes;
  for (std::int64_t slot = first; slot <= last; slot += kRun) {
    const std::int64_t count = std::min<std::int64_t>(kRun, std::int64_t{last} - slot + 1);
    // The buffer only grows (a bucket record is encoded into it as well).
    const auto n = static_cast<std::size_t>(4 * count);
    if (bytes.size() < n) bytes.resize(n);
    for (std::size_t at = 0; at < n; at += 4) put_u32(bytes.data() + at, static_cast<std::uint32_t>(offset));
    if (!write_at(db, db.ixx_file, slot * 4, bytes.data(), n)) return false;
  }
  return true;
}

}  // namespace vx
