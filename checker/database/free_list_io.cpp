#include "checker/database/free_list_io.h"

#include <algorithm>

#include "checker/database/bucket.h"
#include "checker/database/little_endian.h"
#include "checker/database/replace_through_temp.h"
#include "checker/database/store_io.h"

namespace vx {

std::int64_t free_list_capacity(std::int64_t idx_length) {
  return idx_length <= 0 ? 0 : (idx_length + 1) / 2;
}

bool load_free_list(DupeDatabase& db) {
  // A store opened anew: nothing read before belongs to it.
  forget_looked_up(db);
  db.free_list.clear();
  const std::int64_t size = db.izx_file.size();
  const std::int64_t idx_length = db.idx_file.size();
  if (size < 0 || idx_length < 0) return false;
  // A DUPE.IZX without its header gives an empty list; every lookup then fails to read the
  // header and the close leaves the file alone.
  if (size <= HEADER_BYTES) return true;
  // Read a run of entries at a time, up to the end marker, the end of the file, or as many
  // entries as a valid list of this DUPE.IDX can hold: what follows can only be damage (or
  // bytes after the marker, which are never read), and is never read or held in memory.
  const std::int64_t most = std::min((size - HEADER_BYTES) / 8, free_list_capacity(idx_length));
  constexpr std::int64_t kRun = 4096;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(8 * std::min(kRun, most)));
  std::vector<FreeBlock> entries;   // grows with the entries read, not with `most`
  entries.reserve(static_cast<std::size_t>(std::min(kRun, most)));
  for (std::int64_t done = 0; done < most;) {
    const std::int64_t n = std::min(kRun, most - done);
    if (!read_at(db.izx_file, HEADER_BYTES + 8 * done, bytes.data(),
                 static_cast<std::size_t>(8 * n)))
      return false;
    std::int64_t i = 0;
    for (; i < n; ++i) {
      const auto offset = static_cast<std::int32_t>(get_u32(&bytes[8 * i]));
      const auto length = static_cast<std::int32_t>(get_u32(&bytes[8 * i + 4]));
      if (length == -1) break;
      entries.push_back({offset, length});
    }
    if (i < n) break;
    done += n;
  }
  (void)db.free_list.load(entries, idx_length);
  return true;
}

std::vector<std::uint8_t> encode_control_file(const DupeHeader& header, const FreeList& list) {
  const std::vector<FreeBlock> blocks = list.blocks();
  std::vector<std::uint8_t> bytes(HEADER_BYTES + 8 * (blocks.size() + 1));
  std::uint8_t* p = bytes.data();
  *p++ = header.global_depth;
  put_u32(p, static_cast<std::uint32_t>(header.top_slot));
  p += 4;
  for (const FreeBlock& block : blocks) {
    put_u32(p, static_cast<std::uint32_t>(block.offset));
    put_u32(p + 4, static_cast<std::uint32_t>(block.length));
    p += 8;
  }
  put_u32(p, 0xFFFFFFFFu);
  put_u32(p + 4, 0xFFFFFFFFu);
  return bytes;
}

bool write_control_file(DupeDatabase& db, const std::vector<std::uint8_t>& bytes, Durability durability) {
  forget_looked_up(db);
  return replace_through_temp(db, StoreFile::izx, [&](FileStream& temp) {
    return temp.write(bytes.data(), bytes.size()) == bytes.size();
  }, durability);
}

bool save_free_list(DupeDatabase& db, const DupeHeader& header, Durability durability) {
  const std::vector<std::uint8_t> bytes = encode_control_file(header, db.free_list);
  db.free_list.clear();
  return write_control_file(db, bytes, durability);
}

}  // namespace vx
