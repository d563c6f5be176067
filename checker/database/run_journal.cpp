// Journaling a run's changes (the rollback is in journal_rollback.cpp).
#include "checker/database/run_journal.h"

#include <algorithm>

#include "checker/database/dupe_db.h"
#include "checker/database/store_io.h"
#include "platform/file_ops.h"

namespace vx {

namespace {

FileStream& store_stream(DupeDatabase& db, JournalFile file) {
  switch (file) {
    case JournalFile::idx: return db.idx_file;
    case JournalFile::ixx: return db.ixx_file;
    case JournalFile::izx: break;
  }
  return db.izx_file;
}

// Keeps the original bytes of [begin, end) of `file` as a pending entry, joined to the last
// one when it continues it (directory entries are often changed side by side).
bool keep_original(DupeDatabase& db, RunJournal& journal, JournalFile file, std::int64_t begin,
                   std::int64_t end) {
  const int id = static_cast<int>(file);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(end - begin));
  if (!read_at(store_stream(db, file), begin, bytes.data(), bytes.size())) return false;
  if (!journal.pending.empty()) {
    JournalEntry& last = journal.pending.back();
    if (last.file == id && last.offset + last.bytes.size() == static_cast<std::uint64_t>(begin)) {
      last.bytes.insert(last.bytes.end(), bytes.begin(), bytes.end());
      journal.journaled[id].add(begin, end);
      return true;
    }
  }
  journal.pending.push_back({id, static_cast<std::uint32_t>(begin), std::move(bytes)});
  journal.journaled[id].add(begin, end);
  return true;
}

}  // namespace

std::string journal_name(std::string_view base) {
  std::string name(base);
  name += ".JNL";
  return name;
}

std::string journal_temp_name(std::string_view base) {
  std::string name(base);
  name += ".JN~";
  return name;
}

bool journal_begin_run(DupeDatabase& db) {
  RunJournal& journal = *db.journal;
  journal_end_run(db);
  journal.name = journal_name(db.base_name);
  journal.open_length = {db.idx_file.size(), db.ixx_file.size(), db.izx_file.size()};
  // A size the host could not give comes back as a guess; never record one.
  if (db.idx_file.error() || db.ixx_file.error() || db.izx_file.error()) return false;
  for (std::int64_t length : journal.open_length)
    if (length < 0 || length > INT32_MAX) return false;
  journal.active = true;
  return true;
}

void journal_skip_free_space(DupeDatabase& db) {
  RunJournal& journal = *db.journal;
  if (!journal.active) return;
  const std::int64_t length = journal.open_length[static_cast<int>(JournalFile::idx)];
  std::vector<JournalRanges::Range> free;
  free.reserve(db.free_list.size());
  for (const FreeBlock& block : db.free_list.blocks()) {
    const std::int64_t end = std::min<std::int64_t>(std::int64_t{block.offset} + block.length, length);
    if (block.offset < end) free.emplace_back(block.offset, end);
  }
  std::sort(free.begin(), free.end());
  journal.journaled[static_cast<int>(JournalFile::idx)].add_ascending(free);
}

bool journal_start(DupeDatabase& db) {
  RunJournal& journal = *db.journal;
  if (!journal.active || journal.broken) return false;
  if (journal.started) return true;
  // The header goes to DUPE.JN~ (exclusive, emptied: one left by a start cut short is
  // stale), is synced, and the file takes its name by the atomic replace, which also makes
  // the name itself durable: a journal whose store writes survive a power cut survives it
  // too. A DUPE.JNL standing there was rolled back at open and is stale.
  const std::string temp = journal_temp_name(db.base_name);
  std::array<std::uint32_t, JOURNAL_FILES> lengths{};
  for (int i = 0; i < JOURNAL_FILES; ++i) lengths[i] = static_cast<std::uint32_t>(journal.open_length[i]);
  std::vector<std::uint8_t> header;
  append_journal_header(header, lengths);
  FileStream first;
  bool ok = first.open(temp, OpenMode::create, Share::deny_read_write) == DosError::ok &&
            first.write(header.data(), header.size()) == header.size() && first.sync();
  ok = first.close() == DosError::ok && ok;
  ok = ok && replace_file(temp, journal.name) == DosError::ok;
  ok = ok && journal.stream.open(journal.name, OpenMode::update, Share::deny_read_write) == DosError::ok &&
       journal.stream.seek(0, Whence::end);
  if (!ok) {
    (void)journal.stream.close();
    (void)delete_file(temp);
    return false;
  }
  journal.started = true;
  return true;
}

bool journal_write_pending(RunJournal& journal) {
  if (journal.broken || !journal.started) return false;
  if (journal.pending.empty()) return true;
  std::vector<std::uint8_t> bytes;
  for (const JournalEntry& entry : journal.pending)
    append_journal_entry(bytes, entry.file, entry.offset, entry.bytes.data(),
                         static_cast<std::uint32_t>(entry.bytes.size()));
  // A failed write may leave a torn piece behind; anything appended after it would never be
  // read back, so the journal takes no more.
  if (journal.stream.write(bytes.data(), bytes.size()) != bytes.size() || !journal.stream.sync()) {
    journal.broken = true;
    return false;
  }
  journal.pending.clear();
  return true;
}

bool journal_before_change(DupeDatabase& db, JournalFile file, std::int64_t offset, std::size_t n) {
  RunJournal& journal = *db.journal;
  if (!journal_start(db)) return false;
  const int id = static_cast<int>(file);
  const std::int64_t end = std::min(offset + static_cast<std::int64_t>(n), journal.open_length[id]);
  if (offset < end) {
    // The pieces first, then their originals: keeping one adds it to the set being walked.
    std::vector<JournalRanges::Range>& pieces = journal.pieces;
    pieces.clear();
    journal.journaled[id].for_each_missing(offset, end, [&](std::int64_t first, std::int64_t second) {
      pieces.emplace_back(first, second);
      return true;
    });
    for (const JournalRanges::Range& piece : pieces)
      if (!keep_original(db, journal, file, piece.first, piece.second)) return false;
  }
  return journal.held[id] || journal_write_pending(journal);
}

bool journal_before_replace(DupeDatabase& db, JournalFile file) {
  RunJournal& journal = *db.journal;
  if (!journal.active) return true;
  const std::int64_t length = journal.open_length[static_cast<int>(file)];
  return journal_before_change(db, file, 0, static_cast<std::size_t>(length)) &&
         journal_write_pending(journal);
}

void journal_attach_stream(DupeDatabase& db, JournalFile file) {
  RunJournal* journal = db.journal.get();
  HeldChanges policy;
  policy.before_write_back = [journal] { return journal_write_pending(*journal); };
  journal->held[static_cast<int>(file)] = store_stream(db, file).hold_changes(std::move(policy));
}

void hold_read_only_stream(FileStream& stream) {
  HeldChanges policy;
  policy.before_write_back = [] { return false; };
  (void)stream.hold_changes(std::move(policy));
}

bool journal_commit(DupeDatabase& db) {
  RunJournal& journal = *db.journal;
  if (!journal.started) return true;
  (void)journal.stream.close();
  journal.started = false;
  return delete_file(journal.name) == DosError::ok;
}

void journal_end_run(DupeDatabase& db) {
  RunJournal& journal = *db.journal;
  if (journal.stream.is_open()) (void)journal.stream.close();
  journal.active = false;
  journal.started = false;
  journal.broken = false;
  journal.held = {};
  for (JournalRanges& ranges : journal.journaled) ranges.clear();
  journal.pending.clear();
}

}  // namespace vx
