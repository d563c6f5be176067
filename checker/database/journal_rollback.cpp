// Rolling a store back to its last clean close from the journal of a run that never closed.
#include "checker/database/run_journal.h"
#include "checker/database/store_file.h"
#include "platform/direct_file.h"
#include "platform/file_ops.h"

namespace vx {

namespace {

constexpr const char* kExtensions[JOURNAL_FILES] = {".IDX", ".IXX", ".IZX"};

enum class Read { missing, read, failed };

// The whole journal. A journal that cannot be opened for a reason other than its absence, or
// read to its end, is a failure, never "no journal": a store with a journal must not be used
// before its rollback.
Read read_journal(const std::string& name, std::vector<std::uint8_t>& bytes) {
  FileStream in;
  const DosError opened = in.open(name, OpenMode::read, Share::deny_write);
  if (opened == DosError::file_not_found) return Read::missing;
  if (opened != DosError::ok) return Read::failed;
  const std::int64_t size = in.size();
  if (size < 0 || in.error()) return Read::failed;
  bytes.resize(static_cast<std::size_t>(size));
  if (in.read(bytes.data(), bytes.size()) != bytes.size() || in.error()) return Read::failed;
  return in.close() == DosError::ok ? Read::read : Read::failed;
}

}  // namespace

RollbackResult journal_rollback(std::string_view base) {
  const std::string name = journal_name(base);
  std::vector<std::uint8_t> bytes;
  switch (read_journal(name, bytes)) {
    case Read::missing: return RollbackResult::nothing;
    case Read::failed: return RollbackResult::failed;
    case Read::read: break;
  }
  JournalContents journal;
  if (parse_journal(bytes, journal) == JournalParse::header_bad)
    return retire_journal(base) ? RollbackResult::dropped : RollbackResult::failed;

  DirectFile files[JOURNAL_FILES];
  for (int i = 0; i < JOURNAL_FILES; ++i)
    if (files[i].open(store_file_name(base, kExtensions[i])) != DosError::ok) return RollbackResult::failed;
  for (const JournalEntry& entry : journal.entries) {
    if (files[entry.file].write_at(entry.offset, entry.bytes.data(), entry.bytes.size()) != DosError::ok)
      return RollbackResult::failed;
  }
  for (int i = 0; i < JOURNAL_FILES; ++i) {
    if (files[i].truncate(journal.lengths[i]) != DosError::ok || files[i].sync() != DosError::ok ||
        files[i].close() != DosError::ok)
      return RollbackResult::failed;
  }
  // Only now, with every file back and on disk, may the journal go.
  return retire_journal(base) ? RollbackResult::rolled_back : RollbackResult::failed;
}

}  // namespace vx
