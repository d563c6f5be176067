#include "checker/database/store_io.h"

#include "checker/database/run_snapshot.h"

namespace vx {

bool read_exact(FileStream& file, void* buffer, std::size_t n) {
  return file.is_open() && file.read(buffer, n) == n;
}

bool read_at(FileStream& file, std::int64_t offset, void* buffer, std::size_t n) {
  if (!file.is_open() || offset < 0 || !file.seek(offset)) return false;
  return file.read(buffer, n) == n;
}

bool store_may_change(const DupeDatabase& db) { return db.writable && !db.failed_write; }

bool prepare_change(DupeDatabase& db) {
  if (!store_may_change(db)) return false;
  if (ensure_saved(db)) return true;
  db.failed_write = true;   // without a saving, the run changes nothing at all
  return false;
}

bool write_at(DupeDatabase& db, FileStream& file, std::int64_t offset, const void* buffer,
              std::size_t n) {
  if (!prepare_change(db)) return false;
  if (!file.is_open() || offset < 0 || !file.seek(offset) || file.write(buffer, n) != n) {
    db.failed_write = true;
    return false;
  }
  return true;
}

}  // namespace vx
