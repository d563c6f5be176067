#pragma once
// The duplicate store: an extendible hash table of file signatures (CRC-32 and size) kept in
// three files that share one base name, DUPE.IDX (bucket records), DUPE.IXX (directory) and
// DUPE.IZX (header and free list). docs/duplicate-store.md describes the bytes.
//
// One DupeDatabase per run, owned by the run sequence. It is filled by dupe_db_open and
// emptied by dupe_db_close; every other call requires an open store and leaves it open.
// Everything runs on one thread. Between processes the store is guarded by its sharing mode:
// DUPE.IDX is always opened first, exclusively, and is the lock of the whole store.
//
// Safety over the original behaviour (the bytes of every file are unchanged):
//  - A run that ends without dupe_db_close (killed, crashed) never leaves a store that a
//    later run misreads: before a byte of the store changes, its original is kept in the
//    run's rollback journal DUPE.JNL (checker/database/run_journal.h); a clean close ends it
//    with a commit record; an open that finds a journal without one, or whose run did not
//    wholly reach the disk, writes the originals back, so the store holds exactly what it
//    held at that run's open.
//  - A journal only ever changes the files its run wrote: one beside files in no state that
//    run left or could have left them in (a store restored from a backup, deleted and made
//    anew, rebuilt) is set aside, untouched, and the store is opened as it is found.
//  - Rebuilds through TEMPHASH.~~~ put the temporary beside the store and replace the old
//    file atomically; no failure loses a file of the store.
//  - The store is initialised only by the opener that holds DUPE.IDX and finds it empty, so
//    two checkers that both find the store missing never empty what the other stored.
//  - A lookup that cannot read what it needs returns the count -1; an insertion that cannot
//    read what it must rewrite, or that would write a form the reader misreads (a 128th size
//    under one key, a split beyond local depth 31, a bucket that breaks the layout), writes
//    nothing.
//  - The directory grows with the keys the store holds: a doubling is refused while it holds
//    more than 8 entries per stored key (and would pass 2^16 entries), so keys chosen to
//    share their low bits cannot blow it up; the insertion that needed it is not made
//    (checker/database/directory_bound.h). Random keys never come near the bound.
//  - Free stretches that do not lie inside DUPE.IDX are dropped when the list is read, and
//    DUPE.IZX is read only as far as a valid list of that DUPE.IDX can reach.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "checker/database/free_list.h"
#include "checker/profile.h"
#include "platform/file_stream.h"

namespace vx {

// What the store has to tell whoever runs it, without knowing of a log: set by the store's
// open and operations, cleared by dupe_db_open, read by the run sequence.
struct StoreNotices {
  // An insertion was not made because it needed the directory to double while it already
  // holds more than 8 entries per stored key (checker/database/directory_bound.h).
  bool directory_bound = false;
  // The name a journal DUPE.JNL was set aside under by the open, because the files are in no
  // state the run that wrote it left them in (restored from a backup, deleted and made anew,
  // rebuilt); nothing of it was applied. Empty when none was.
  std::string journal_set_aside;
};

struct DupeWorkspace;   // working buckets reused by every operation (checker/database/bucket.h)
struct RunJournal;      // the run's rollback journal (checker/database/run_journal.h)

struct DupeDatabase {
  DupeDatabase();
  ~DupeDatabase();
  DupeDatabase(DupeDatabase&&) noexcept;
  DupeDatabase& operator=(DupeDatabase&&) noexcept;

  std::string base_name;   // program directory followed by "DUPE", at most BASE_NAME_MAX
  FreeList free_list;      // free stretches of DUPE.IDX; the valid list while the store is open
  FileStream idx_file;     // DUPE.IDX, open for update, exclusive
  FileStream ixx_file;     // DUPE.IXX, open for update, exclusive
  FileStream izx_file;     // DUPE.IZX, open for update, exclusive
  StoreNotices notices;    // since the open

  // Run state, managed by the store itself.
  bool writable = false;        // opened with mode 'w'
  bool failed_write = false;    // a write failed: the run's changes are rolled back
  std::unique_ptr<DupeWorkspace> work;
  std::unique_ptr<RunJournal> journal;
};

inline constexpr int BUCKET_CAPACITY = 50;       // keys per bucket
inline constexpr int MAX_SIZES_PER_KEY = 127;    // the count byte is read as a signed number
inline constexpr int MAX_DEPTH = 31;             // local and global depth never go beyond
// The longest base name, without the extension: 55 characters in the DOS and OS/2 profiles,
// so that a file's name fits the DOS profile's 59, and as long as the host profile's paths
// leave room for the extension there.
inline constexpr std::size_t BASE_NAME_MAX = kProfile.base_name_max;

// Opens the store named by `base` ("C:\PCB\VEXTREL\DUPE"), creating an empty store when
// DUPE.IDX is missing or empty, and reads its free list. `mode` is the sharing mode of the
// three files: 'w' (the checker: update, exclusive) or 'r' (read only, others may read; no
// creation, no repair, insertions write nothing). Each file is tried up to 1000 times
// (open_shared). A store left by a run that never closed is put back as it was at that
// run's open (from its journal DUPE.JNL; a DUPE.SAV left by an earlier build is put back as
// well). A journal that does not belong to the files as they are is renamed, untouched, to
// DUPE.J01 (the first free of DUPE.J01 to DUPE.J99) and named in db.notices; the store is
// then opened as it is found (created when DUPE.IDX is missing or empty). Returns 0 when the
// store is open, 1 when it cannot be opened (base longer than BASE_NAME_MAX characters, a
// file that cannot be opened or created, a repair or a setting aside that fails, a mode
// other than 'r' or 'w'); then no stream is left open.
int dupe_db_open(std::string_view base, DupeDatabase& db, char mode);

// Writes the held changes of DUPE.IDX and DUPE.IXX back, writes the free list back into
// DUPE.IZX (through TEMPHASH.~~~ beside the store), closes the three files and commits the
// run by appending a commit record to its journal DUPE.JNL, none of it synced: the next open
// syncs the store and retires the journal, or rolls back a run that a power cut took part of.
// A run that changed nothing has no journal and replaces DUPE.IZX synced. When a write of the
// run failed, the journal is kept without a record, so the next open rolls the store back to
// its state at this run's open. Safe to call on a store that is not open (does nothing).
void dupe_db_close(DupeDatabase& db);

// Every size stored under `crc`: [0] = n, then the n sizes in stored order; {0} when the CRC
// is not stored; {-1} when the store cannot be read (a short read of the header, a directory
// entry or a bucket record, or a record that breaks the layout). Never changes the store.
std::vector<std::int32_t> dupe_db_lookup(DupeDatabase& db, std::uint32_t crc);
// The same into `sizes` (replacing what it held), so that a caller that looks up member
// after member reuses one array.
void dupe_db_lookup(DupeDatabase& db, std::uint32_t crc, std::vector<std::int32_t>& sizes);

// Stores the pair (appends the size to the key's list without looking for it first; callers
// insert only after a lookup did not return it). Splits buckets and doubles the directory as
// needed. Does not store it when the store cannot be read, when the key already holds 127
// sizes, when a split would need a local depth beyond 31 (then "Bucket size overflow!" goes
// to standard output), or when a split would need a doubling that the directory's bound
// refuses (then notices.directory_bound is set); splits made before such a refusal stay, each
// a valid store, and nothing else is written.
void dupe_db_insert(DupeDatabase& db, std::uint32_t crc, std::uint32_t size);

bool dupe_db_is_open(const DupeDatabase& db);

}  // namespace vx
