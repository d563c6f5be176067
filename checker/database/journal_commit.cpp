// The clean close's commit record: what the run wrote, as it now stands in the files.
#include <vector>

#include "checker/database/commit_record.h"
#include "checker/database/dupe_db.h"
#include "checker/database/run_journal.h"
#include "checker/database/store_io.h"
#include "checker/scan/crc32.h"
#include "platform/boot_id.h"

namespace vx {

namespace {

constexpr std::size_t kChunk = std::size_t{1} << 16;

// The CRC-32 of [offset, offset + n) of a store stream. The pages a run wrote are the blocks
// its held stream keeps, so this reads memory, not the disk.
bool crc_of_range(FileStream& stream, std::int64_t offset, std::int64_t n, std::vector<std::uint8_t>& buffer,
                  std::uint32_t& crc) {
  std::uint32_t running = kCrc32Start;
  while (n > 0) {
    const std::size_t piece = static_cast<std::size_t>(std::min<std::int64_t>(n, kChunk));
    if (!read_at(stream, offset, buffer.data(), piece)) return false;
    running = crc32_update(buffer.data(), piece, running);
    offset += static_cast<std::int64_t>(piece);
    n -= static_cast<std::int64_t>(piece);
  }
  crc = running ^ kCrc32Final;
  return true;
}

}  // namespace

bool journal_commit_unsynced(DupeDatabase& db) {
  RunJournal& journal = *db.journal;
  if (!journal.started) return true;
  FileStream* streams[JOURNAL_FILES] = {&db.idx_file, &db.ixx_file, &db.izx_file};
  CommitRecord record;
  record.boot_id = host_boot_id();
  std::vector<std::uint8_t> buffer(kChunk);
  bool ok = true;
  for (int i = 0; i < JOURNAL_FILES && ok; ++i) {
    FileStream& stream = *streams[i];
    const std::int64_t length = stream.is_open() ? stream.size() : -1;
    if (length < 0 || length > INT32_MAX || stream.error()) {
      ok = false;
      break;
    }
    record.lengths[i] = static_cast<std::uint32_t>(length);
    for (const WrittenPages::Range& range : journal.written[i].ranges(length)) {
      CommitRange entry;
      entry.file = i;
      entry.offset = static_cast<std::uint32_t>(range.first);
      entry.length = static_cast<std::uint32_t>(range.second - range.first);
      if (!crc_of_range(stream, range.first, range.second - range.first, buffer, entry.crc)) {
        ok = false;
        break;
      }
      record.ranges.push_back(entry);
    }
  }
  std::vector<std::uint8_t> bytes;
  if (ok) {
    append_commit_record(bytes, record);
    ok = journal.stream.write(bytes.data(), bytes.size()) == bytes.size();
  }
  ok = journal.stream.close() == DosError::ok && ok;
  journal.started = false;
  return ok;
}

}  // namespace vx
