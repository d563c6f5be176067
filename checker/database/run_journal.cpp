// Journaling a run's changes (the rollback is in journal_rollback.cpp).
#include "checker/database/run_journal.h"

#include <algorithm>
#include <cstdint>

#include "checker/database/dupe_db.h"
#include "checker/database/little_endian.h"
#include "checker/database/store_io.h"
#include "checker/scan/crc32.h"
#include "platform/direct_file.h"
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

// Completes the open last entry of the pending buffer: its length and its CRC. false when
// the buffer cannot grow by the CRC.
bool close_open_entry(RunJournal& journal) {
  if (journal.open_entry == RunJournal::kNoEntry) return true;
  GrowingBuffer& out = journal.pending;
  const std::size_t at = journal.open_entry;
  put_u32(out.data() + at + 5, static_cast<std::uint32_t>(out.size() - at - 9));
  const std::uint32_t crc = journal_crc(out.data() + at, out.size() - at);
  std::uint8_t* tail = out.grow(4);
  if (tail == nullptr) return false;
  put_u32(tail, crc);
  journal.open_entry = RunJournal::kNoEntry;
  return true;
}

// Keeps the original bytes of [begin, end) of `file` in the pending buffer, as a new entry
// or as more of the open last one when it continues it (directory entries are often changed
// side by side). The bytes are read first: a read may load a block past the stream's memory
// limit, and the write-back that forces runs the hook, which writes and empties the pending
// buffer; no entry may be half made then.
bool keep_original(DupeDatabase& db, RunJournal& journal, JournalFile file, std::int64_t begin,
                   std::int64_t end) {
  const int id = static_cast<int>(file);
  GrowingBuffer& out = journal.pending;
  const std::size_t n = static_cast<std::size_t>(end - begin);
  std::vector<std::uint8_t>& original = journal.original;
  original.resize(n);
  if (!read_at(store_stream(db, file), begin, original.data(), n)) return false;
  const bool continues = journal.open_entry != RunJournal::kNoEntry && journal.open_file == id &&
                         journal.open_end == begin;
  if (!continues) {
    if (!close_open_entry(journal)) return false;
    std::uint8_t* head = out.grow(9);
    if (head == nullptr) return false;
    journal.open_entry = static_cast<std::size_t>(head - out.data());
    journal.open_file = id;
    head[0] = static_cast<std::uint8_t>(id);
    put_u32(head + 1, static_cast<std::uint32_t>(begin));
    put_u32(head + 5, 0);   // the length, known once the entry is closed
  }
  if (!out.append(original.data(), n)) return false;
  journal.open_end = end;
  journal.journaled[id].add(begin, end);
  return true;
}

// Notes `n` bytes that a write is about to leave at `offset` of `file`, over bytes whose
// originals are kept. false when the buffer cannot grow.
bool note_piece(RunJournal& journal, int file, std::int64_t offset, const std::uint8_t* bytes, std::size_t n) {
  std::uint8_t* out = journal.noted.grow(JOURNAL_ENTRY_OVERHEAD + n);
  if (out == nullptr) return false;
  out[0] = static_cast<std::uint8_t>(JOURNAL_KIND_WRITTEN + file);
  put_u32(out + 1, static_cast<std::uint32_t>(offset));
  put_u32(out + 5, static_cast<std::uint32_t>(n));
  std::copy_n(bytes, n, out + 9);
  put_u32(out + 9 + n, journal_crc(out, 9 + n));
  return true;
}

// Notes the files' lengths once the noted writes are done, unless they are what was noted last.
bool note_lengths(RunJournal& journal, const JournalLengths& lengths) {
  if (journal.lengths_noted && journal.last_lengths == lengths) return true;
  std::uint8_t* out = journal.noted.grow(JOURNAL_LENGTHS_BYTES);
  if (out == nullptr) return false;
  put_journal_lengths(out, lengths);
  journal.last_lengths = lengths;
  journal.lengths_noted = true;
  return true;
}

// Notes what the held changes of the streams changed since they were last noted will leave
// over bytes whose originals are kept, and the lengths the files will then have: before any
// of them is written back, so that whatever part of a write-back reaches the disk, the
// journal already names it. A stream not changed since holds no byte that is not noted.
bool note_writes(DupeDatabase& db, RunJournal& journal) {
  bool ok = true;
  JournalLengths lengths;
  lengths.unsynced = journal.unsynced;
  for (int f = 0; f < JOURNAL_FILES; ++f) {
    const std::int64_t open_length = journal.open_length[f];
    std::int64_t length = journal.lengths_noted ? std::int64_t{journal.last_lengths.lengths[f]} : open_length;
    if (journal.unnoted[f]) {
      const JournalRanges& kept = journal.journaled[f];
      const std::int64_t held = store_stream(db, static_cast<JournalFile>(f))
                   .held_changes([&](std::int64_t offset, const unsigned char* bytes, std::size_t n) {
                     const std::int64_t end = std::min(offset + static_cast<std::int64_t>(n), open_length);
                     kept.for_each_marked(offset, end, [&](std::int64_t from, std::int64_t to) {
                       ok = ok && note_piece(journal, f, from, bytes + (from - offset), static_cast<std::size_t>(to - from));
                     }, &journal.free_at_open[f]);
                   });
      if (held >= 0) length = held;   // a stream closed for its replace holds nothing
      journal.unnoted[f] = false;
    }
    if (journal.replacing[f] >= 0) length = journal.replacing[f];
    lengths.lengths[f] = static_cast<std::uint32_t>(std::clamp<std::int64_t>(length, 0, UINT32_MAX));
  }
  return ok && note_lengths(journal, lengths);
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

std::string set_aside_journal_name(std::string_view base, int n) {
  std::string name(base);
  name += ".J";
  name += static_cast<char>('0' + n / 10 % 10);
  name += static_cast<char>('0' + n % 10);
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
  for (int i = 0; i < JOURNAL_FILES; ++i) {
    journal.journaled[i].reset(journal.open_length[i]);
    journal.free_at_open[i].reset(journal.open_length[i]);
  }
  journal.active = true;
  return true;
}

void journal_skip_free_space(DupeDatabase& db) {
  RunJournal& journal = *db.journal;
  if (!journal.active) return;
  JournalRanges& idx = journal.journaled[static_cast<int>(JournalFile::idx)];
  JournalRanges& free = journal.free_at_open[static_cast<int>(JournalFile::idx)];
  for (const FreeBlock& block : db.free_list.blocks()) {
    idx.add_inside(block.offset, std::int64_t{block.offset} + block.length);
    free.add_inside(block.offset, std::int64_t{block.offset} + block.length);
  }
}

bool journal_note_change(DupeDatabase& db) {
  RunJournal& journal = *db.journal;
  if (!journal.active || journal.broken) return false;
  journal.changed = true;
  return true;
}

namespace {

// Opens DUPE.JN~ for writing at offsets: the file a former journal left (its blocks are
// taken over, which spares the file system freeing and allocating them for every run), else a
// new one. One that cannot be taken over (read only, not a regular file) is replaced.
DosError open_journal_temp(const std::string& temp, DirectFile& file) {
  DosError opened = file.open(temp);
  if (opened == DosError::ok) return opened;
  if (opened != DosError::file_not_found && delete_file(temp) != DosError::ok) return opened;
  FileStream fresh;
  opened = fresh.open(temp, OpenMode::create_new, Share::deny_read_write);
  if (opened != DosError::ok) return opened;
  if (fresh.close() != DosError::ok) return DosError::write_fault;
  return file.open(temp);
}

// Creates DUPE.JNL with its header and the pending entries in one write. The bytes are
// written over DUPE.JN~ (whatever it held before is cut off behind them) and synced; the file
// then takes its name by an atomic replace, and the directory is synced, so the name itself is
// durable: a journal whose store writes survive a power cut survives it too. A DUPE.JNL
// standing there was rolled back at open and is stale.
bool create_journal(DupeDatabase& db, RunJournal& journal) {
  const std::string temp = journal_temp_name(db.base_name);
  std::array<std::uint32_t, JOURNAL_FILES> lengths{};
  for (int i = 0; i < JOURNAL_FILES; ++i) lengths[i] = static_cast<std::uint32_t>(journal.open_length[i]);
  std::vector<std::uint8_t> header;
  append_journal_header(header, lengths);
  const auto noted_at = static_cast<std::int64_t>(header.size());
  const auto pending_at = noted_at + static_cast<std::int64_t>(journal.noted.size());
  const auto length = pending_at + static_cast<std::int64_t>(journal.pending.size());
  DirectFile first;
  bool ok = open_journal_temp(temp, first) == DosError::ok &&
            first.write_at(0, header.data(), header.size()) == DosError::ok &&
            first.write_at(noted_at, journal.noted.data(), journal.noted.size()) == DosError::ok &&
            first.write_at(pending_at, journal.pending.data(), journal.pending.size()) == DosError::ok &&
            first.truncate(length) == DosError::ok && first.sync() == DosError::ok;
  ok = (!first.is_open() || first.close() == DosError::ok) && ok;
  // The bytes are synced just above: the replace need only make the new name durable.
  ok = ok && replace_file_unsynced(temp, journal.name) == DosError::ok &&
       sync_directory_of(journal.name) == DosError::ok;
  ok = ok && journal.stream.open(journal.name, OpenMode::update, Share::deny_read_write) == DosError::ok &&
       journal.stream.seek(0, Whence::end);
  if (!ok) {
    (void)journal.stream.close();
    (void)delete_file(temp);
  }
  return ok;
}

}  // namespace

bool journal_write_pending(DupeDatabase& db) {
  RunJournal& journal = *db.journal;
  if (journal.broken) return false;
  // Nothing changed: nothing to protect. Changed, even only by bytes beyond the lengths at
  // open (which have no originals), the journal must stand before the first write-back, since
  // its header gives the lengths that a rollback cuts the files to.
  if (!journal.changed && journal.pending.empty()) return true;
  if (!journal.active) return false;
  bool ok = note_writes(db, journal) && close_open_entry(journal);
  if (ok && !journal.started) {
    ok = create_journal(db, journal);
    journal.started = ok;
  } else if (ok && (!journal.noted.empty() || !journal.pending.empty())) {
    // A failed write may leave a torn piece behind; anything appended after it would never
    // be read back, so the journal takes no more.
    ok = journal.stream.write(journal.noted.data(), journal.noted.size()) == journal.noted.size() &&
         journal.stream.write(journal.pending.data(), journal.pending.size()) == journal.pending.size() &&
         journal.stream.sync();
  }
  if (!ok) {
    journal.broken = true;
    return false;
  }
  journal.noted.clear();
  journal.pending.clear();
  return true;
}

bool journal_before_change(DupeDatabase& db, JournalFile file, std::int64_t offset, std::size_t n) {
  RunJournal& journal = *db.journal;
  if (!journal_note_change(db)) return false;
  const int id = static_cast<int>(file);
  journal.written[id].add(offset, offset + static_cast<std::int64_t>(n));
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
  // A stream that writes through would change the file before its new bytes are noted.
  return journal.held[id];
}

namespace {

bool keep_whole(DupeDatabase& db, JournalFile file) {
  RunJournal& journal = *db.journal;
  journal.written[static_cast<int>(file)].mark_whole();
  return journal_before_change(db, file, 0, static_cast<std::size_t>(journal.open_length[static_cast<int>(file)]));
}

}  // namespace

bool journal_keep_whole(DupeDatabase& db, JournalFile file) {
  if (!db.journal->active) return true;
  return keep_whole(db, file) && journal_write_pending(db);
}

void journal_stream_changed(DupeDatabase& db, JournalFile file) {
  db.journal->unnoted[static_cast<int>(file)] = true;
}

bool journal_before_replace(DupeDatabase& db, JournalFile file, std::int64_t length,
                            const ReplacementReader& read, bool synced) {
  RunJournal& journal = *db.journal;
  if (!journal.active) return true;
  const int id = static_cast<int>(file);
  const std::int64_t open_length = journal.open_length[id];
  if (!keep_whole(db, file)) return false;
  // The new file over all of the old one's originals, in pieces of a fixed size; a
  // replacement noted already (the close notes its DUPE.IZX before the first write-back) adds
  // nothing.
  constexpr std::int64_t kPiece = std::int64_t{1} << 16;
  const std::int64_t covered = std::min(length, open_length);
  std::vector<std::uint8_t> buffer;
  auto each_piece = [&](auto&& use) {
    for (std::int64_t at = 0; at < covered; at += kPiece) {
      const auto n = static_cast<std::size_t>(std::min(kPiece, covered - at));
      buffer.resize(n);
      if (!read(at, buffer.data(), n) || !use(at, n)) return false;
    }
    return true;
  };
  RunJournal::NotedReplacement replacement{length, kCrc32Start, synced};
  bool ok = each_piece([&](std::int64_t, std::size_t n) {
    replacement.crc = crc32_update(buffer.data(), n, replacement.crc);
    return true;
  });
  if (ok && !(journal.noted_replacement[id] == replacement)) {
    ok = each_piece([&](std::int64_t at, std::size_t n) { return note_piece(journal, id, at, buffer.data(), n); });
    journal.noted_replacement[id] = replacement;
  }
  if (!ok) {
    journal.broken = true;
    return false;
  }
  journal.replacing[id] = length;
  if (!synced) journal.unsynced |= static_cast<std::uint8_t>(1u << id);
  return journal_write_pending(db);
}

void journal_attach_stream(DupeDatabase& db, JournalFile file) {
  RunJournal* journal = db.journal.get();
  DupeDatabase* store = &db;
  HeldChanges policy;
  policy.before_write_back = [store] { return journal_write_pending(*store); };
  policy.memory_limit = journal->held_memory_limit;
  journal->held[static_cast<int>(file)] = store_stream(db, file).hold_changes(std::move(policy));
  journal->replacing[static_cast<int>(file)] = -1;   // the new file is in place now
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
  return retire_journal(db.base_name);
}

bool retire_journal(std::string_view base) {
  const std::string name = journal_name(base);
  // The rename is atomic and, through the replace, durable; a journal that cannot become
  // DUPE.JN~ (a directory of that name) is deleted instead.
  if (replace_file(name, journal_temp_name(base)) == DosError::ok) return true;
  return delete_file(name) == DosError::ok;
}

void journal_end_run(DupeDatabase& db) {
  RunJournal& journal = *db.journal;
  if (journal.stream.is_open()) (void)journal.stream.close();
  journal.active = false;
  journal.started = false;
  journal.broken = false;
  journal.changed = false;
  journal.open_entry = RunJournal::kNoEntry;
  journal.held = {};
  for (JournalRanges& ranges : journal.journaled) ranges.reset(0);
  for (JournalRanges& ranges : journal.free_at_open) ranges.reset(0);
  for (WrittenPages& pages : journal.written) pages.reset();
  journal.unnoted = {};
  journal.noted_replacement = {};
  journal.pending.clear();
  journal.noted.clear();
  journal.lengths_noted = false;
  journal.unsynced = 0;
  journal.replacing = {-1, -1, -1};
}

}  // namespace vx
