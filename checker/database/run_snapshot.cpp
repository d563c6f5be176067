/*
 * Puts a whole store back from one saved file, reading that file twice. The first pass checks its
 * size and CRC from start to trailer, so a short or damaged file is refused while the store is
 * still untouched. The second pass copies the three stretches out, and the saved file is deleted
 * last, so that a failure in any earlier step leaves it there for a repeat from the beginning.
 */
#include "checker/database/run_snapshot.h"

#include <algorithm>
#include <array>
#include <vector>

#include "checker/database/little_endian.h"
#include "checker/database/replace_through_temp.h"
#include "checker/database/store_file.h"
#include "checker/database/store_io.h"
#include "checker/scan/crc32.h"
#include "platform/file_ops.h"

namespace vx {

namespace {

constexpr std::array<std::uint8_t, 8> kMagic{'D', 'U', 'P', 'E', 'S', 'A', 'V', '1'};
constexpr std::size_t kPrefix = 8 + 3 * 4;
constexpr std::size_t kChunk = 1 << 16;

// Copies n bytes from `from` (at its position) to `to`, feeding the CRC.
bool copy_bytes(FileStream& from, FileStream& to, std::int64_t n, std::uint32_t* crc) {
  std::vector<std::uint8_t> buffer(kChunk);
  while (n > 0) {
    const std::size_t piece = static_cast<std::size_t>(std::min<std::int64_t>(n, kChunk));
    if (from.read(buffer.data(), piece) != piece) return false;
    if (crc) *crc = crc32_update(buffer.data(), piece, *crc);
    if (to.write(buffer.data(), piece) != piece) return false;
    n -= piece;
  }
  return true;
}

// Carries on the running CRC without the final XOR, and leaves `from` just behind the n bytes,
// where the caller reads the trailer.
bool crc_of(FileStream& from, std::int64_t n, std::uint32_t& crc) {
  std::vector<std::uint8_t> buffer(kChunk);
  while (n > 0) {
    const std::size_t piece = static_cast<std::size_t>(std::min<std::int64_t>(n, kChunk));
    if (from.read(buffer.data(), piece) != piece) return false;
    crc = crc32_update(buffer.data(), piece, crc);
    n -= piece;
  }
  return true;
}

}  // namespace

std::string saved_store_name(const std::string& base) { return base + ".SAV"; }

RestoreResult restore_saved(DupeDatabase& db, std::int64_t& idx_tail) {
  const std::string name = saved_store_name(db.base_name);
  if (!file_exists(name)) return RestoreResult::nothing_saved;
  FileStream saved;
  if (!open_store_file(name, 'r', saved)) return RestoreResult::failed;

  // Check the whole file before anything is written back.
  std::array<std::uint8_t, kPrefix> prefix{};
  if (saved.read(prefix.data(), kPrefix) != kPrefix ||
      !std::equal(kMagic.begin(), kMagic.end(), prefix.begin()))
    return RestoreResult::failed;
  std::int64_t lengths[3];
  // Summed in 64 bits, so three 4-byte lengths cannot overflow it. Lengths 100, 50 and 30 give 20
  // + 4 + 180 = 204.
  std::int64_t total = kPrefix + 4;
  for (int i = 0; i < 3; ++i) {
    lengths[i] = get_u32(&prefix[8 + 4 * i]);
    total += lengths[i];
  }
  std::uint32_t crc = crc32_update(prefix.data(), kPrefix, kCrc32Start);
  std::array<std::uint8_t, 4> trailer{};
  // The size is compared first, so damaged lengths never decide how much is read.
  if (saved.size() != total || !crc_of(saved, total - kPrefix - 4, crc) ||
      saved.read(trailer.data(), 4) != 4 || get_u32(trailer.data()) != (crc ^ kCrc32Final))
    return RestoreResult::failed;

  // DUPE.IDX in place, through the stream that holds the lock.
  if (!saved.seek(kPrefix) || !db.idx_file.seek(0) ||
      !copy_bytes(saved, db.idx_file, lengths[0], nullptr) || !db.idx_file.sync())
    return RestoreResult::failed;
  for (StoreFile which : {StoreFile::ixx, StoreFile::izx}) {
    const int i = which == StoreFile::ixx ? 1 : 2;
    // With lengths 100 and 50, DUPE.IXX starts at 120 and DUPE.IZX at 170.
    const std::int64_t at = kPrefix + lengths[0] + (i == 2 ? lengths[1] : 0);
    if (!replace_through_temp(db, which, [&](FileStream& temp) {
          return saved.seek(at) && copy_bytes(saved, temp, lengths[i], nullptr);
        }))
      return RestoreResult::failed;
  }
  (void)saved.close();
  if (delete_file(name) != DosError::ok) return RestoreResult::failed;
  // DUPE.IDX was overwritten but not cut, so it may still run on past this offset.
  idx_tail = lengths[0];
  return RestoreResult::restored;
}

}  // namespace vx
