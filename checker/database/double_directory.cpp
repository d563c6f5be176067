#include <algorithm>
#include <vector>

#include "checker/database/double_directory.h"
#include "checker/database/bucket.h"
#include "checker/database/dupe_header.h"
#include "checker/database/replace_through_temp.h"
#include "checker/database/store_io.h"

namespace vx {

bool double_directory(DupeDatabase& db) {
  forget_looked_up(db);
  DupeHeader header;
  if (!read_valid_header(db, header) || header.global_depth >= MAX_DEPTH) return false;
  const std::int64_t bytes = db.ixx_file.size();
  const std::int64_t needed = (std::int64_t{1} << header.global_depth) * 4;
  if (bytes < needed || !db.ixx_file.seek(0) || !prepare_change(db)) return false;
  // The directory's 2^D entries are copied. Entries beyond its top slot (a DUPE.IXX longer
  // than its directory, from damage or from an earlier store beside which this one was made)
  // are no part of it and go: copied, they would double with every doubling, outside the
  // directory's bound, and fill the disk.
  const std::int64_t entries = needed / 4;
  return replace_through_temp(db, StoreFile::ixx, [&](FileStream& temp) {
    constexpr std::int64_t kRun = 4096;
    std::vector<std::uint8_t> in(4 * kRun), out(8 * kRun);
    if (!db.ixx_file.seek(0)) return false;
    for (std::int64_t done = 0; done < entries;) {
      const std::int64_t n = std::min(kRun, entries - done);
      if (!read_exact(db.ixx_file, in.data(), static_cast<std::size_t>(4 * n))) return false;
      for (std::int64_t i = 0; i < n; ++i) {
        std::copy_n(&in[4 * i], 4, &out[8 * i]);
        std::copy_n(&in[4 * i], 4, &out[8 * i + 4]);
      }
      if (temp.write(out.data(), static_cast<std::size_t>(8 * n)) != static_cast<std::size_t>(8 * n))
        return false;
      done += n;
    }
    return true;
  });
}

}  // namespace vx
