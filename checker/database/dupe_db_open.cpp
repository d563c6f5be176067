// Opening and closing the store.
#include <algorithm>

#include "checker/database/bucket.h"
#include "checker/database/directory_bound.h"
#include "checker/database/dupe_db.h"
#include "checker/database/dupe_header.h"
#include "checker/database/free_list_io.h"
#include "checker/database/init_database.h"
#include "checker/database/replace_through_temp.h"
#include "checker/database/run_journal.h"
#include "checker/database/run_snapshot.h"
#include "checker/database/store_file.h"
#include "platform/file_ops.h"

namespace vx {

DupeDatabase::DupeDatabase()
    : work(std::make_unique<DupeWorkspace>()), journal(std::make_unique<RunJournal>()) {}
DupeDatabase::~DupeDatabase() {
  // A store still open when its record goes: the streams first (their held changes reach the
  // files only after the journal), then the journal, which stays for the next open.
  (void)idx_file.close();
  (void)ixx_file.close();
  (void)izx_file.close();
}
DupeDatabase::DupeDatabase(DupeDatabase&&) noexcept = default;
DupeDatabase& DupeDatabase::operator=(DupeDatabase&&) noexcept = default;

bool dupe_db_is_open(const DupeDatabase& db) { return db.idx_file.is_open(); }

namespace {

void close_streams(DupeDatabase& db) {
  (void)db.idx_file.close();
  (void)db.ixx_file.close();
  (void)db.izx_file.close();
  journal_end_run(db);
  db.free_list.clear();
  db.writable = false;
  db.failed_write = false;
}

int fail(DupeDatabase& db) {
  close_streams(db);
  return 1;
}

// Starts journaling a run: the lengths at open, and the three streams holding their changes
// until the journal is on disk.
bool begin_run(DupeDatabase& db) {
  if (!journal_begin_run(db)) return false;
  journal_attach_stream(db, JournalFile::idx);
  journal_attach_stream(db, JournalFile::ixx);
  journal_attach_stream(db, JournalFile::izx);
  return true;
}

}  // namespace

int dupe_db_open(std::string_view base, DupeDatabase& db, char mode) {
  if (dupe_db_is_open(db) || base.size() > BASE_NAME_MAX) return 1;
  const bool update = mode == 'w' || mode == 'W';
  if (!update && mode != 'r' && mode != 'R') return 1;
  if (!db.work) db.work = std::make_unique<DupeWorkspace>();
  if (!db.journal) db.journal = std::make_unique<RunJournal>();
  db.base_name = std::string(base);
  db.writable = false;   // nothing is journaled or written before the repair below
  db.failed_write = false;
  db.notices = {};
  forget_key_count(db);

  // DUPE.IDX first: holding it is holding the store. In update mode the open creates it
  // (empty) when it is missing, so creating and locking are one step.
  if (!open_store_file(store_file_name(base, ".IDX"), mode, db.idx_file) ||
      !open_store_file(store_file_name(base, ".IXX"), mode, db.ixx_file) ||
      !open_store_file(store_file_name(base, ".IZX"), mode, db.izx_file))
    return fail(db);
  if (!update) {
    for (FileStream* stream : {&db.idx_file, &db.ixx_file, &db.izx_file}) hold_read_only_stream(*stream);
    return load_free_list(db) ? 0 : fail(db);
  }

  // A run that never closed: its journal puts the store back first (the streams have read
  // nothing yet, so they see the repaired files), then a saving of an earlier build, if any.
  // A journal of files that are no longer its run's (restored, deleted, rebuilt) is set
  // aside, and the store is taken as it is found.
  if (journal_rollback(base, db.notices.journal_set_aside) == RollbackResult::failed) return fail(db);
  // DUPE.JN~ is never read: a header that never became DUPE.JNL was followed by no store
  // write, and a retired journal is only space for the next one.
  std::int64_t idx_tail = -1;
  if (restore_saved(db, idx_tail) == RestoreResult::failed) return fail(db);

  db.writable = true;
  if (!begin_run(db)) return fail(db);
  // Whoever holds the lock and finds DUPE.IDX empty creates the store: a store that another
  // checker created meanwhile is not empty, and is opened as it is. The creation is a
  // journaled run of its own, committed at once: cut short, it is undone and DUPE.IDX is
  // empty again; done, the run goes on from the new store.
  if (db.journal->open_length[0] == 0) {
    if (!init_database(db) || !db.idx_file.sync() || !db.ixx_file.sync() || !journal_commit(db) ||
        !begin_run(db))
      return fail(db);
  }
  if (!load_free_list(db)) return fail(db);
  // Bytes behind a DUPE.IDX put back from DUPE.SAV came from the run that never closed; they
  // are free.
  if (idx_tail >= 0) {
    const std::int64_t end = db.journal->open_length[0];
    if (end > idx_tail)
      add_free_block(db.free_list, static_cast<std::int32_t>(idx_tail),
                     static_cast<std::int32_t>(end - idx_tail));
  }
  journal_skip_free_space(db);
  // A stream that failed on the way (a size it could not measure) is not trusted with a run.
  if (db.idx_file.error() || db.ixx_file.error() || db.izx_file.error()) return fail(db);
  return 0;
}

void dupe_db_close(DupeDatabase& db) {
  if (!dupe_db_is_open(db)) return;
  if (db.writable && !db.failed_write) {
    // DUPE.IDX and DUPE.IXX written back (each write-back after the journal's sync), then
    // DUPE.IZX replaced whole (its old bytes journaled first), none of it synced; the commit
    // record appended to the journal then says the run is complete, and the next open makes
    // it durable or, after a power cut that took some of it, rolls it back. A run that changed
    // nothing has no journal: the synced atomic replace of DUPE.IZX by the same header and
    // list is all it does.
    const bool journaled = db.journal->changed;
    if (!journaled) db.journal->active = false;
    DupeHeader header;
    bool ok = read_header(db, header);
    std::vector<std::uint8_t> control;
    if (ok) control = encode_control_file(header, db.free_list);
    // The new DUPE.IZX and the old one's bytes join the journal before the first write-back,
    // so that the journal is written and synced once rather than again just before the replace.
    ok = ok && journal_before_replace(db, JournalFile::izx, static_cast<std::int64_t>(control.size()),
                                      [&](std::int64_t offset, std::uint8_t* out, std::size_t n) {
                                        std::copy_n(control.data() + offset, n, out);
                                        return true;
                                      }, !journaled);
    ok = ok && db.idx_file.flush() && db.ixx_file.flush();
    ok = ok && write_control_file(db, control, journaled ? Durability::deferred : Durability::synced);
    if (ok && journaled) (void)journal_commit_unsynced(db);
  }
  close_streams(db);
}

}  // namespace vx
