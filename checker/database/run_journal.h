#pragma once
// DUPE.JNL: the rollback journal of the run that holds the store, so that a run that ends
// without its close (killed, crashed, power lost) never leaves a half-changed store behind.
// docs/duplicate-store.md gives its bytes (journal_format.h codes them).
//
// Before a range of a file is changed for the first time, the part of it that lies below the
// file's length at open is read (still the original) and kept as a pending entry; before a
// whole file is replaced through TEMPHASH.~~~, all of it is. Pending entries are written to
// the journal and synced before any changed byte reaches a file of the store, from the
// stream's before_write_back hook (the store's streams hold their changes) or before a
// replace. With them goes what that write will leave over the bytes whose originals are
// kept (the written bytes, and the files' lengths), so that the next open can tell the files
// this run wrote from files someone else put there. The first such write creates the journal,
// its header (the lengths the three files had at open) and the entries in one file whose name
// is made durable; a run whose changes all stay in memory until its close thus makes its
// journal once, at the close.
// A clean close writes the changes back without syncing them and ends the journal with a
// commit record (checker/database/commit_record.h): the boot, the final lengths, and the CRC
// of every range the run wrote. The journal stays.
// The next open finishes the run (journal_rollback): keeps it when the files hold all of it,
// rolls it back when they hold a state the run left or could have left after a power cut
// (every byte the rollback writes holds its original or a byte the run wrote there), and
// sets the journal aside untouched when they do not (a store restored, deleted or rebuilt).
// The rollback gives exactly the store at the run's open (byte for byte but for the free
// stretches of DUPE.IDX at open, whose content is of no account: see journal_skip_free_space).
//
// Sound at every instant of a power cut: the journal is synced before any store byte reaches
// a file, so either the old store is recoverable from it, or the record and every byte it
// names are on disk, and the record tells the two apart. Only one run is ever left unsynced,
// since each open finishes the one before; a killed process loses nothing the kernel has.
//
// Cost: proportional to what the run changes, never to the size of the store.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "checker/database/journal_format.h"
#include "checker/database/journal_ranges.h"
#include "checker/database/written_pages.h"
#include "platform/file_stream.h"
#include "platform/growing_buffer.h"

namespace vx {

struct DupeDatabase;

// The journal's file id of each store file (the order of the header's lengths).
enum class JournalFile { idx = 0, ixx = 1, izx = 2 };

// The journal of one run. Owned by DupeDatabase (its address stays put while the store is
// open, so the streams' hooks may hold it).
struct RunJournal {
  static constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);

  bool active = false;    // changes are journaled (an open for update, after the repair)
  bool changed = false;   // the run has changed the store (in memory at least)
  bool started = false;   // DUPE.JNL has been created for this run
  bool broken = false;    // a write to the journal failed: nothing more may reach the store
  // Per file: its stream holds its changes until the hook has written the journal, so the
  // pending entries may wait for that hook.
  std::array<bool, JOURNAL_FILES> held{};
  std::array<std::int64_t, JOURNAL_FILES> open_length{};
  std::array<JournalRanges, JOURNAL_FILES> journaled;
  // Per file: the granules of `journaled` that were free at open (DUPE.IDX only); the others
  // are those whose originals are kept (pending or in the journal), the bytes a rollback
  // would write, and so those whose new content is noted before each write-back.
  std::array<JournalRanges, JOURNAL_FILES> free_at_open;
  // Entries read but not yet in the journal, already in the journal's bytes; the last one
  // stays open (its length and CRC not yet written) while ranges continue it. A run that
  // reuses old space gathers megabytes here, a granule at a time: the buffer grows without
  // copying or zeroing them.
  GrowingBuffer pending;
  std::size_t open_entry = kNoEntry;   // where the open entry starts in `pending`
  int open_file = 0;                   // its file
  std::int64_t open_end = 0;           // where its range ends
  std::vector<JournalRanges::Range> pieces;   // scratch of journal_before_change, kept for its capacity
  std::vector<std::uint8_t> original;          // scratch of the original bytes being kept
  // Written bytes and lengths entries not yet in the journal; they go before `pending`.
  GrowingBuffer noted;
  // Per file: its stream holds changes made since its held changes were last noted (set
  // around every write of the run), so a write-back notes only the streams that changed.
  std::array<bool, JOURNAL_FILES> unnoted{};
  // Per file: the last replacement noted (its length, CRC-32 and whether synced), so that
  // the same replacement noted again adds nothing.
  struct NotedReplacement {
    std::int64_t length = -1;
    std::uint32_t crc = 0;
    bool synced = false;
    friend bool operator==(const NotedReplacement&, const NotedReplacement&) = default;
  };
  std::array<NotedReplacement, JOURNAL_FILES> noted_replacement{};
  JournalLengths last_lengths;
  bool lengths_noted = false;
  std::uint8_t unsynced = 0;   // bit f: file f replaced (or about to be) without a sync
  // Per file: the length of the new file about to replace it (-1: none), until it is opened.
  std::array<std::int64_t, JOURNAL_FILES> replacing{-1, -1, -1};
  // Per file: every page the run wrote (beyond the length at open too), for the commit record.
  std::array<WrittenPages, JOURNAL_FILES> written;
  // The memory each held stream of the store may keep: a run whose changes pass it writes
  // some back before its close (tests make it small to see that happen).
  std::size_t held_memory_limit = HeldChanges{}.memory_limit;
  std::string name;                    // base + ".JNL"
  FileStream stream;                   // DUPE.JNL while started
};

std::string journal_name(std::string_view base);        // base + ".JNL"
std::string journal_temp_name(std::string_view base);   // base + ".JN~", the header's way in

// Starts journaling for a run that may change the store: records the three files' current
// lengths as the lengths at open. Nothing is written until the first change. false when a
// length cannot be measured (or passes 2^31 - 1); the store must then not be used, since a
// rollback would cut its files to wrong lengths.
[[nodiscard]] bool journal_begin_run(DupeDatabase& db);

// Marks the stretches of DUPE.IDX that the free list names free at open as needing no
// saving: no record lives there, so what a run writes into them is of no account once the
// rollback has put back the free list that names them free. Called once the list is loaded,
// before any change (a stretch freed later held a record at open, and is saved as usual).
// The rollback then gives back every record, the directory and DUPE.IZX exactly, and DUPE.IDX
// exactly outside those stretches; the journal of a run that fills old free space stays small.
void journal_skip_free_space(DupeDatabase& db);

// Notes that the run is about to change the store. Nothing is written yet: DUPE.JNL is made
// at the first write of the pending entries (journal_write_pending), which comes before any
// changed byte reaches a file of the store. false when the run may not change the store
// (not journaling, or the journal is broken); the run must then change nothing.
[[nodiscard]] bool journal_note_change(DupeDatabase& db);

// Before the bytes [offset, offset + n) of `file` are changed: keeps every byte of the range
// that lies below the file's length at open and is not yet journaled as a pending entry (read
// now from the store's stream); the stream's hook writes them before the change reaches the
// file. false when the run may not change the store, a read fails, or the file's stream does
// not hold its changes; then nothing of the range may be written.
[[nodiscard]] bool journal_before_change(DupeDatabase& db, JournalFile file, std::int64_t offset,
                                         std::size_t n);

// Around every write of the run into one of the store's streams (before it and once it is
// in the stream): the stream's next write-back must note what it holds.
void journal_stream_changed(DupeDatabase& db, JournalFile file);

// Before a file of the store is rewritten whole: journals all of it that lies below its
// length at open and writes the pending entries. true at once when the run does not journal.
// false as journal_before_change.
[[nodiscard]] bool journal_keep_whole(DupeDatabase& db, JournalFile file);

// Reads n bytes at `offset` of a file about to take the place of one of the store's.
using ReplacementReader = std::function<bool(std::int64_t offset, std::uint8_t* out, std::size_t n)>;

// Before a file of the store is replaced whole by a new one of `length` bytes (read through
// `read`): journals all of the old file (as journal_keep_whole), notes the new
// file's bytes there and its length (and, when `synced` is false, that neither its bytes nor
// its name will be synced), and writes the pending entries (a replace is no stream write, so
// no hook runs). Noting the same replacement twice adds nothing, so a caller may note it
// early, to go with another write of the journal, and again at the replace. true at once when
// the run does not journal. false as journal_before_change, or when `read` fails.
[[nodiscard]] bool journal_before_replace(DupeDatabase& db, JournalFile file, std::int64_t length,
                                          const ReplacementReader& read, bool synced);

// Writes the pending entries to DUPE.JNL in one write and syncs it, after noting what the
// streams' held changes will leave over bytes whose originals are kept (each piece once) and
// the files' lengths then; the first time in a run that changed the store, creates DUPE.JNL
// with its header and those entries (written to DUPE.JN~ over what a former journal left
// there, synced, and put in place by an atomic replace, so a stale DUPE.JNL is overwritten).
// true when the run changed nothing, or when nothing is pending and the journal stands. false
// when a write, the sync or the creation fails; the journal is then broken and every later
// call fails too.
[[nodiscard]] bool journal_write_pending(DupeDatabase& db);

// Puts one of the store's streams in held mode (platform/file_stream.h): its changes stay in
// memory until its before_write_back hook has written the pending entries and synced the
// journal. Called at open and after a replace opened the file anew. The run may change no
// file whose stream cannot hold its changes (journal_before_change refuses it): what a write
// through leaves could not be noted before it.
void journal_attach_stream(DupeDatabase& db, JournalFile file);

// Held mode for a store opened read only: a cache of the files' blocks for the lookups; its
// hook refuses every write-back (such a store writes nothing).
void hold_read_only_stream(FileStream& stream);

// The synced commit of the store's creation: closes DUPE.JNL and retires it (nothing when it
// was never started); the caller has synced the store first. false when that failed (the
// next open rolls the run back).
[[nodiscard]] bool journal_commit(DupeDatabase& db);

// Ends DUPE.JNL of the store `base` as a journal: it becomes DUPE.JN~ by an atomic, durable
// replace, so that the next journal is written over its blocks (deleted instead when the
// rename is refused). false when neither could be done: the journal still stands.
[[nodiscard]] bool retire_journal(std::string_view base);

// The clean close's commit, once every change of the run is written back (not synced) and
// DUPE.IZX replaced: appends the commit record (the boot id, the three files' final lengths,
// every range the run wrote with the CRC of its final bytes, read from the store's streams)
// to DUPE.JNL in one write and closes it, with no sync and no retirement. true at once when
// the journal was never started. false when a stream cannot be read or measured or the write
// fails: the journal then holds no good record and the next open rolls the run back.
[[nodiscard]] bool journal_commit_unsynced(DupeDatabase& db);

// Ends the run's journaling without a commit: DUPE.JNL (if any) stays for the next open.
void journal_end_run(DupeDatabase& db);

enum class RollbackResult {
  nothing,       // no journal
  completed,     // a journal with a good commit record whose run is wholly in the files (this
                 // boot, or checked against the files): the files and their directory
                 // synced, the journal retired, nothing written back
  dropped,       // a journal with a damaged or short header: it was never followed by a
                 // store write, and is retired
  rolled_back,   // every good entry written back, the files cut to their lengths at open,
                 // synced, and the journal retired
  set_aside,     // a journal that does not belong to the files as they are (restored,
                 // deleted, rebuilt): renamed, untouched, to a name of its own; nothing written
  failed,        // a read, write, cut, sync, the retirement or the setting aside failed: the
                 // journal stays, and the store must not be used (the next open tries again)
};

// Finishes the last run of the store named by `base` if it left a journal: completes a
// committed run, or rolls back any other (a commit record whose run did not wholly reach the
// files is cut from the journal, synced, before the first byte is written back, so a rollback
// cut short is never taken for a complete run). A journal whose files are in no state its run
// left or could have left them in (journal_fits_files) is never applied: it is set aside as
// the first free name of set_aside_journal_name, given in `set_aside_as`. The caller holds
// the store's three files open (that is the lock) and has read nothing through them yet: the
// repair works on the files directly. Repeating it after a crash anywhere in it gives the
// same.
[[nodiscard]] RollbackResult journal_rollback(std::string_view base, std::string& set_aside_as);

// The names a journal is set aside under: base + ".J01" to base + ".J99" (n from 1 to 99);
// the first that does not exist is taken, and none is ever overwritten.
inline constexpr int SET_ASIDE_NAMES = 99;
std::string set_aside_journal_name(std::string_view base, int n);

}  // namespace vx
