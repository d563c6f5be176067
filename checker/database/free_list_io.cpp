#include "checker/database/free_list_io.h"

#include "checker/database/bucket.h"
#include "checker/database/little_endian.h"
#include "checker/database/replace_through_temp.h"
#include "checker/database/store_io.h"

namespace vx {

bool load_free_list(DupeDatabase& db) {
  // A store opened anew: nothing read before belongs to it.
  forget_looked_up(db);
  db.free_list.clear();
  const std::int64_t size = db.izx_file.size();
  // A DUPE.IZX without its header gives an empty list; every lookup then fails to read the
  // header and the close leaves the file alone.
  if (size <= HEADER_BYTES) return true;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size - HEADER_BYTES));
  if (!read_at(db.izx_file, HEADER_BYTES, bytes.data(), bytes.size())) return false;
  std::vector<FreeBlock> entries;
  entries.reserve(bytes.size() / 8);
  for (std::size_t at = 0; at + 8 <= bytes.size(); at += 8) {
    const auto offset = static_cast<std::int32_t>(get_u32(&bytes[at]));
    const auto length = static_cast<std::int32_t>(get_u32(&bytes[at + 4]));
    if (length == -1) break;
    entries.push_back({offset, length});
  }
  (void)db.free_list.load(entries);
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

bool save_free_list(DupeDatabase& db, const DupeHeader& header, Durability durability) {
  forget_looked_up(db);
  const std::vector<std::uint8_t> bytes = encode_control_file(header, db.free_list);
  db.free_list.clear();
  return replace_through_temp(db, StoreFile::izx, [&](FileStream& temp) {
    return temp.write(bytes.data(), bytes.size()) == bytes.size();
  }, durability);
}

}  // namespace vx
