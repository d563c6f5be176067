// Opening and closing the store.
#include "checker/database/bucket.h"
#include "checker/database/dupe_db.h"
#include "checker/database/dupe_header.h"
#include "checker/database/free_list_io.h"
#include "checker/database/init_database.h"
#include "checker/database/run_snapshot.h"
#include "checker/database/store_file.h"

namespace vx {

DupeDatabase::DupeDatabase() : work(std::make_unique<DupeWorkspace>()) {}
DupeDatabase::~DupeDatabase() = default;
DupeDatabase::DupeDatabase(DupeDatabase&&) noexcept = default;
DupeDatabase& DupeDatabase::operator=(DupeDatabase&&) noexcept = default;

bool dupe_db_is_open(const DupeDatabase& db) { return db.idx_file.is_open(); }

namespace {

void close_streams(DupeDatabase& db) {
  (void)db.idx_file.close();
  (void)db.ixx_file.close();
  (void)db.izx_file.close();
  db.free_list.clear();
  db.writable = false;
  db.saved_at_open = false;
  db.failed_write = false;
}

int fail(DupeDatabase& db) {
  close_streams(db);
  return 1;
}

}  // namespace

int dupe_db_open(std::string_view base, DupeDatabase& db, char mode) {
  if (dupe_db_is_open(db) || base.size() > BASE_NAME_MAX) return 1;
  const bool update = mode == 'w' || mode == 'W';
  if (!update && mode != 'r' && mode != 'R') return 1;
  if (!db.work) db.work = std::make_unique<DupeWorkspace>();
  db.base_name = std::string(base);
  db.writable = update;
  db.saved_at_open = false;
  db.failed_write = false;

  // DUPE.IDX first: holding it is holding the store. In update mode the open creates it
  // (empty) when it is missing, so creating and locking are one step.
  if (!open_store_file(store_file_name(base, ".IDX"), mode, db.idx_file) ||
      !open_store_file(store_file_name(base, ".IXX"), mode, db.ixx_file) ||
      !open_store_file(store_file_name(base, ".IZX"), mode, db.izx_file))
    return fail(db);
  if (!update) return load_free_list(db) ? 0 : fail(db);

  std::int64_t idx_tail = -1;
  switch (restore_saved(db, idx_tail)) {
    case RestoreResult::failed: return fail(db);
    case RestoreResult::restored:
    case RestoreResult::nothing_saved: break;
  }
  // Whoever holds the lock and finds DUPE.IDX empty creates the store: a store that another
  // checker created meanwhile is not empty, and is opened as it is.
  if (db.idx_file.size() == 0) {
    db.saved_at_open = true;   // nothing to lose: an empty DUPE.IDX means "not created"
    const bool created = init_database(db);
    db.saved_at_open = false;
    if (!created) return fail(db);
  }
  if (!load_free_list(db)) return fail(db);
  // Bytes behind the saved DUPE.IDX came from the run that never closed; they are free.
  if (idx_tail >= 0) {
    const std::int64_t end = db.idx_file.size();
    if (end > idx_tail)
      add_free_block(db.free_list, static_cast<std::int32_t>(idx_tail),
                     static_cast<std::int32_t>(end - idx_tail));
  }
  return 0;
}

void dupe_db_close(DupeDatabase& db) {
  if (!dupe_db_is_open(db)) return;
  if (db.writable && !db.failed_write) {
    // DUPE.IDX and DUPE.IXX complete on disk first, then DUPE.IZX replaced whole; only then
    // is the saving of the run given up.
    DupeHeader header;
    bool ok = db.idx_file.sync() && db.ixx_file.sync() && read_header(db, header);
    ok = ok && save_free_list(db, header);
    if (ok) (void)discard_saved(db);
  }
  close_streams(db);
}

}  // namespace vx
