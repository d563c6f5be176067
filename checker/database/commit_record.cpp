/*
 * Turns a commit record into bytes at the end of a buffer, parses it back, and compares it with
 * the files it describes. The record holds a boot id, each file's length and a CRC per written
 * range, and closes with its own length and a CRC over everything before that CRC. Parsing checks
 * structure alone; check_commit then reads the ranges through the caller's reader, so it needs a
 * record that parsed.
 */
#include "checker/database/commit_record.h"

#include <algorithm>

#include "checker/database/little_endian.h"
#include "checker/scan/crc32.h"
#include "platform/boot_id.h"

namespace vx {

namespace {

constexpr std::array<std::uint8_t, 8> kMagic{'D', 'U', 'P', 'E', 'C', 'M', 'T', '1'};
constexpr std::size_t kRangeBytes = 13;
constexpr std::size_t kChunk = std::size_t{1} << 16;

std::uint32_t crc_of(const std::uint8_t* bytes, std::size_t n) {
  return crc32_update(bytes, n, kCrc32Start) ^ kCrc32Final;
}

}  // namespace

// The length sits first in the closing eight bytes, so a reader holding just the tail can step
// back to the record's start.
std::size_t commit_record_length(const std::uint8_t* last8) { return get_u32(last8); }

void append_commit_record(std::vector<std::uint8_t>& out, const CommitRecord& record) {
  const std::size_t at = out.size();
  out.reserve(at + 8 + 1 + record.boot_id.size() + 16 + kRangeBytes * record.ranges.size() + 8);
  out.insert(out.end(), kMagic.begin(), kMagic.end());
  out.push_back(static_cast<std::uint8_t>(record.boot_id.size()));
  out.insert(out.end(), record.boot_id.begin(), record.boot_id.end());
  for (std::uint32_t length : record.lengths) put_u32(out, length);
  put_u32(out, static_cast<std::uint32_t>(record.ranges.size()));
  for (const CommitRange& range : record.ranges) {
    out.push_back(static_cast<std::uint8_t>(range.file));
    put_u32(out, range.offset);
    put_u32(out, range.length);
    put_u32(out, range.crc);
  }
  // With a 36-byte boot id and two ranges, 87 bytes precede this field, so it stores 95 and the
  // CRC covers the first 91.
  put_u32(out, static_cast<std::uint32_t>(out.size() - at + 8));   // the record's length, with this and the CRC
  put_u32(out, crc_of(out.data() + at, out.size() - at));
}

bool parse_commit_record(const std::vector<std::uint8_t>& bytes, std::size_t at, CommitRecord& out) {
  out = CommitRecord{};
  if (at > bytes.size()) return false;
  const std::size_t size = bytes.size() - at;
  const std::uint8_t* p = bytes.data() + at;
  if (size < 9 || !std::equal(kMagic.begin(), kMagic.end(), p)) return false;
  const std::size_t id_length = p[8];
  if (id_length > BOOT_ID_MAX) return false;
  const std::size_t fixed = 9 + id_length + 16;
  if (size < fixed + 8) return false;
  // The count is untrusted until the division below bounds it by the bytes present, which keeps
  // the multiplication from overflowing.
  const std::uint32_t count = get_u32(p + fixed - 4);
  // Exactly the record, to the end of the journal.
  if ((size - fixed - 8) / kRangeBytes < count || size != fixed + kRangeBytes * count + 8) return false;
  if (get_u32(p + size - 8) != size || get_u32(p + size - 4) != crc_of(p, size - 4)) return false;
  out.boot_id.assign(reinterpret_cast<const char*>(p + 9), id_length);
  for (int i = 0; i < COMMIT_FILES; ++i) out.lengths[i] = get_u32(p + 9 + id_length + 4 * i);
  out.ranges.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* r = p + fixed + kRangeBytes * i;
    CommitRange& range = out.ranges[i];
    range.file = r[0];
    range.offset = get_u32(r + 1);
    range.length = get_u32(r + 5);
    range.crc = get_u32(r + 9);
    // Summed in 64 bits, since a 32-bit offset plus length could wrap and pass. A bad range
    // discards the ranges already parsed.
    if (range.file >= COMMIT_FILES ||
        std::uint64_t{range.offset} + range.length > out.lengths[range.file]) {
      out = CommitRecord{};
      return false;
    }
  }
  return true;
}

CommitCheck check_commit(const CommitRecord& record, const std::array<std::int64_t, COMMIT_FILES>& lengths,
                         const CommitReader& read) {
  // Lengths come first because they cost no reads.
  for (int i = 0; i < COMMIT_FILES; ++i)
    if (lengths[i] != std::int64_t{record.lengths[i]}) return CommitCheck::mismatch;
  std::vector<std::uint8_t> buffer(kChunk);
  for (const CommitRange& range : record.ranges) {
    std::uint32_t crc = kCrc32Start;
    for (std::uint32_t done = 0; done < range.length;) {
      const std::size_t piece = std::min<std::size_t>(kChunk, range.length - done);
      // A read error is reported as failed, distinct from mismatch, as it says nothing about the
      // contents. A 100000-byte range takes reads of 65536 and 34464.
      if (!read(range.file, std::int64_t{range.offset} + done, buffer.data(), piece)) return CommitCheck::failed;
      crc = crc32_update(buffer.data(), piece, crc);
      done += static_cast<std::uint32_t>(piece);
    }
    if ((crc ^ kCrc32Final) != range.crc) return CommitCheck::mismatch;
  }
  return CommitCheck::intact;
}

}  // namespace vx
