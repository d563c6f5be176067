#include "checker/database/store_io.h"

namespace vx {

bool read_exact(FileStream& file, void* buffer, std::size_t n) {
  return file.is_open() && file.read(buffer, n) == n;
}

bool read_at(FileStream& file, std::int64_t offset, void* buffer, std::size_t n) {
  if (!file.is_open() || offset < 0 || !file.seek(offset)) return false;
  return file.read(buffer, n) == n;
}

bool store_may_change(const DupeDatabase& db) {
  return db.writable && db.saved_at_open && !db.failed_write;
}

bool write_at(DupeDatabase& db, FileStream& file, std::int64_t offset, const void* buffer,
              std::size_t n) {
  if (!store_may_change(db)) return false;
  if (!file.is_open() || offset < 0 || !file.seek(offset) || file.write(buffer, n) != n) {
    db.failed_write = true;
    return false;
  }
  return true;
}

}  // namespace vx
