// Finishing the last run of a store from its journal: a committed run is made durable, any
// other is rolled back to the store at that run's open, and a journal that does not belong to
// the files as they are is set aside without a byte written.
#include <algorithm>

#include "checker/database/journal_fit.h"
#include "checker/database/run_journal.h"
#include "checker/database/store_file.h"
#include "platform/boot_id.h"
#include "platform/direct_file.h"
#include "platform/file_ops.h"

namespace vx {

namespace {

constexpr const char* kExtensions[JOURNAL_FILES] = {".IDX", ".IXX", ".IZX"};

// Reads n bytes at `offset` of the open journal. A journal that cannot be read is a failure,
// never "no journal": a store with a journal must not be used before its rollback.
bool read_range(FileStream& in, std::int64_t offset, std::size_t n, std::vector<std::uint8_t>& bytes) {
  bytes.resize(n);
  return in.seek(offset) && in.read(bytes.data(), n) == n && !in.error();
}

// The commit record that ends a journal of `size` bytes, read from its end alone: a complete
// run is finished without reading the entries before it. false when there is none (or it is
// torn or damaged); `ok` false when the journal cannot be read.
bool read_commit_record(FileStream& in, std::int64_t size, JournalContents& journal, bool& ok) {
  ok = true;
  const auto total = static_cast<std::size_t>(size);
  if (total < JOURNAL_HEADER_BYTES + COMMIT_TRAILER_BYTES) return false;
  std::vector<std::uint8_t> tail;
  if (!read_range(in, size - static_cast<std::int64_t>(COMMIT_TRAILER_BYTES), COMMIT_TRAILER_BYTES, tail)) {
    ok = false;
    return false;
  }
  const std::size_t length = commit_record_length(tail.data());
  if (length < COMMIT_TRAILER_BYTES || length > total - JOURNAL_HEADER_BYTES) return false;
  if (!read_range(in, size - static_cast<std::int64_t>(length), length, tail)) {
    ok = false;
    return false;
  }
  if (!parse_commit_record(tail, 0, journal.commit)) return false;
  journal.committed = true;
  journal.commit_at = total - length;
  return true;
}

bool open_files(std::string_view base, DirectFile (&files)[JOURNAL_FILES], DirectAccess access) {
  for (int i = 0; i < JOURNAL_FILES; ++i)
    if (files[i].open(store_file_name(base, kExtensions[i]), access) != DosError::ok) return false;
  return true;
}

// A committed run that is wholly in the files: they and their directory (the replace of
// DUPE.IZX) go to disk, then the journal may go. false when a sync fails: the run's bytes
// may not be on disk, so the caller rolls back instead.
bool make_durable(std::string_view base, DirectFile (&files)[JOURNAL_FILES]) {
  for (DirectFile& file : files)
    if (file.sync() != DosError::ok) return false;
  return sync_directory_of(store_file_name(base, kExtensions[2])) == DosError::ok;
}

// The journal of a committed run that is on disk becomes DUPE.JN~ (deleted when the rename
// is refused). Its bytes need no sync (DUPE.JN~ is never read), but the new name must be on
// disk before the next journal is written over that file's blocks: a power cut could
// otherwise bring this journal back under its old name with part of the next one in it.
bool retire_committed(std::string_view base) {
  const std::string name = journal_name(base);
  if (replace_file_unsynced(name, journal_temp_name(base)) != DosError::ok &&
      delete_file(name) != DosError::ok)
    return false;
  return sync_directory_of(name) == DosError::ok;
}

// Whether the files hold every byte the record names. Reads only those ranges.
CommitCheck check_files(const CommitRecord& record, const std::array<std::int64_t, JOURNAL_FILES>& lengths,
                        DirectFile (&files)[JOURNAL_FILES]) {
  return check_commit(record, lengths, [&](int file, std::int64_t offset, std::uint8_t* buffer, std::size_t n) {
    return files[file].read_at(offset, buffer, n) == DosError::ok;
  });
}

// Cuts the commit record off the journal, on disk before the rollback writes a byte: a
// rollback cut short must be done again, never taken for the complete run.
bool drop_commit_record(const std::string& name, std::size_t at) {
  DirectFile journal;
  return journal.open(name) == DosError::ok && journal.truncate(static_cast<std::int64_t>(at)) == DosError::ok &&
         journal.sync() == DosError::ok && journal.close() == DosError::ok;
}

// Writes every original back, in journal order, and cuts each file to its length at open;
// a file that is shorter than that once the originals are back (one that the run replaced,
// whose new file never reached the disk whole) keeps its length: the rollback never makes a
// file longer than its originals do.
RollbackResult roll_back(std::string_view base, const JournalContents& journal, DirectFile (&files)[JOURNAL_FILES]) {
  for (const JournalEntry& entry : journal.entries) {
    if (files[entry.file].write_at(entry.offset, entry.bytes.data(), entry.bytes.size()) != DosError::ok)
      return RollbackResult::failed;
  }
  for (int i = 0; i < JOURNAL_FILES; ++i) {
    const std::int64_t length = files[i].size();
    if (length < 0 || (length > std::int64_t{journal.lengths[i]} && files[i].truncate(journal.lengths[i]) != DosError::ok) ||
        files[i].sync() != DosError::ok || files[i].close() != DosError::ok)
      return RollbackResult::failed;
  }
  // Only now, with every file back and on disk, may the journal go.
  return retire_journal(base) ? RollbackResult::rolled_back : RollbackResult::failed;
}

// Puts the journal, untouched, under the first free name of set_aside_journal_name, by a
// rename that never replaces a file, made durable. false when no name is free or the rename
// or the sync fails.
bool set_aside(std::string_view base, std::string& as) {
  const std::string name = journal_name(base);
  for (int n = 1; n <= SET_ASIDE_NAMES; ++n) {
    std::string candidate = set_aside_journal_name(base, n);
    if (path_exists(candidate)) continue;
    if (rename_file(name, candidate) != DosError::ok || sync_directory_of(name) != DosError::ok) return false;
    as = std::move(candidate);
    return true;
  }
  return false;
}

RollbackResult close_and_set_aside(std::string_view base, FileStream& in, DirectFile (&files)[JOURNAL_FILES],
                                   std::string& as) {
  for (DirectFile& file : files)
    if (file.is_open()) (void)file.close();
  if (in.is_open() && in.close() != DosError::ok) return RollbackResult::failed;
  return set_aside(base, as) ? RollbackResult::set_aside : RollbackResult::failed;
}

}  // namespace

RollbackResult journal_rollback(std::string_view base, std::string& set_aside_as) {
  set_aside_as.clear();
  const std::string name = journal_name(base);
  FileStream in;
  const DosError opened = in.open(name, OpenMode::read, Share::deny_write);
  if (opened == DosError::file_not_found) return RollbackResult::nothing;
  if (opened != DosError::ok) return RollbackResult::failed;
  const std::int64_t size = in.size();
  if (size < 0 || in.error()) return RollbackResult::failed;
  // The header first: a journal without a good one was never followed by a store write.
  std::vector<std::uint8_t> bytes;
  JournalContents journal;
  if (!read_range(in, 0, static_cast<std::size_t>(std::min<std::int64_t>(size, JOURNAL_HEADER_BYTES)), bytes))
    return RollbackResult::failed;
  if (parse_journal(bytes, journal) == JournalParse::header_bad) {
    (void)in.close();
    return retire_journal(base) ? RollbackResult::dropped : RollbackResult::failed;
  }
  bool readable = true;
  const bool committed = read_commit_record(in, size, journal, readable);
  if (!readable) return RollbackResult::failed;
  DirectFile files[JOURNAL_FILES];
  if (!open_files(base, files, DirectAccess::read_write)) return RollbackResult::failed;
  std::array<std::int64_t, JOURNAL_FILES> lengths{};
  for (int i = 0; i < JOURNAL_FILES; ++i) {
    lengths[i] = files[i].size();
    if (lengths[i] < 0) return RollbackResult::failed;
  }
  if (committed) {
    // The same boot: no power cut since the close, so the kernel holds every write of the
    // run, and files of other lengths than the record's are not that run's (restored,
    // deleted, rebuilt). Another boot (or none known): only the files can tell whether all of
    // the run got there.
    const std::string boot = host_boot_id();
    const bool same_boot = !boot.empty() && boot == journal.commit.boot_id;
    bool whole = true;
    for (int i = 0; i < JOURNAL_FILES; ++i) whole = whole && lengths[i] == std::int64_t{journal.commit.lengths[i]};
    if (same_boot && !whole) return close_and_set_aside(base, in, files, set_aside_as);
    if (!same_boot && whole) {
      const CommitCheck check = check_files(journal.commit, lengths, files);
      if (check == CommitCheck::failed) return RollbackResult::failed;
      whole = check == CommitCheck::intact;
    }
    if (whole && make_durable(base, files)) {
      for (DirectFile& file : files)
        if (file.close() != DosError::ok) return RollbackResult::failed;
      if (in.close() != DosError::ok) return RollbackResult::failed;
      return retire_committed(base) ? RollbackResult::completed : RollbackResult::failed;
    }
  }
  // Not kept: the files as some of the run left them, to be rolled back, or files that are
  // not the run's at all. The entries are read while the journal is whole.
  if (!read_range(in, 0, static_cast<std::size_t>(size), bytes)) return RollbackResult::failed;
  if (parse_journal(bytes, journal) != JournalParse::ok) return RollbackResult::failed;
  const JournalFit fit = journal_fits_files(journal, lengths, [&](int file, std::int64_t offset, std::uint8_t* out,
                                                                   std::size_t n) {
    return files[file].read_at(offset, out, n) == DosError::ok;
  });
  if (fit == JournalFit::failed) return RollbackResult::failed;
  if (fit == JournalFit::foreign) return close_and_set_aside(base, in, files, set_aside_as);
  if (in.close() != DosError::ok) return RollbackResult::failed;
  if (journal.committed && !drop_commit_record(name, journal.commit_at)) return RollbackResult::failed;
  return roll_back(base, journal, files);
}

}  // namespace vx
