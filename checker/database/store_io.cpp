#include "checker/database/store_io.h"

#include "checker/database/run_journal.h"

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
  if (journal_note_change(db)) return true;
  db.failed_write = true;   // without a journal, the run changes nothing at all
  return false;
}

bool write_at(DupeDatabase& db, FileStream& file, std::int64_t offset, const void* buffer,
              std::size_t n) {
  if (!prepare_change(db)) return false;
  const JournalFile which = &file == &db.idx_file   ? JournalFile::idx
                            : &file == &db.ixx_file ? JournalFile::ixx
                                                    : JournalFile::izx;
  if (&file != &db.idx_file && &file != &db.ixx_file && &file != &db.izx_file) {
    db.failed_write = true;   // only the store's own streams are written, and journaled
    return false;
  }
  if (!file.is_open() || offset < 0 || !journal_before_change(db, which, offset, n)) {
    db.failed_write = true;
    return false;
  }
  // Before the write (a write-back that it forces mid-way must note what is in the stream
  // already) and after it.
  journal_stream_changed(db, which);
  const bool written = file.seek(offset) && file.write(buffer, n) == n;
  journal_stream_changed(db, which);
  if (!written) db.failed_write = true;
  return written;
}

}  // namespace vx
