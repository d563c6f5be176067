/*
 * Turns journal contents into bytes and back, in memory alone. The append functions add a header,
 * then entries, to the end of a caller's buffer, each closed by a CRC over its own bytes.
 * parse_journal expects the header at offset 0, looks for a commit record at the end, then walks
 * the entries from the front until one does not hold.
 */
#include "checker/database/journal_format.h"

#include <algorithm>

#include "checker/database/little_endian.h"
#include "checker/scan/crc32.h"

namespace vx {

namespace {

constexpr std::array<std::uint8_t, 7> kMagicStem{'D', 'U', 'P', 'E', 'J', 'N', 'L'};

std::uint32_t crc_of(const std::uint8_t* bytes, std::size_t n) { return journal_crc(bytes, n); }

// Shared by originals and written bytes, which differ only in `kind`. `bytes` must not point into
// `out`, which may reallocate as it grows.
void append_range(std::vector<std::uint8_t>& out, int kind, std::uint32_t offset, const std::uint8_t* bytes,
                  std::uint32_t n) {
  // An index, not a pointer, so it survives reallocation; the CRC below starts here, at the kind
  // byte.
  const std::size_t at = out.size();
  out.push_back(static_cast<std::uint8_t>(kind));
  put_u32(out, offset);
  put_u32(out, n);
  out.insert(out.end(), bytes, bytes + n);
  put_u32(out, crc_of(out.data() + at, out.size() - at));
}

}  // namespace

std::uint32_t journal_crc(const std::uint8_t* bytes, std::size_t n) {
  return crc32_update(bytes, n, kCrc32Start) ^ kCrc32Final;
}

void append_journal_header(std::vector<std::uint8_t>& out,
                           const std::array<std::uint32_t, JOURNAL_FILES>& lengths, int version) {
  const std::size_t at = out.size();
  out.insert(out.end(), kMagicStem.begin(), kMagicStem.end());
  // One digit, so a version must stay below 10; parse_journal takes only 1 and 2.
  out.push_back(static_cast<std::uint8_t>('0' + version));
  for (std::uint32_t length : lengths) put_u32(out, length);
  put_u32(out, crc_of(out.data() + at, out.size() - at));
}

void append_journal_entry(std::vector<std::uint8_t>& out, int file, std::uint32_t offset,
                          const std::uint8_t* bytes, std::uint32_t n) {
  append_range(out, file, offset, bytes, n);
}

void append_journal_written(std::vector<std::uint8_t>& out, int file, std::uint32_t offset,
                            const std::uint8_t* bytes, std::uint32_t n) {
  append_range(out, JOURNAL_KIND_WRITTEN + file, offset, bytes, n);
}

// `out` must have room for 18 bytes: kind at 0, lengths at 1, 5 and 9, the unsynced bits at 13,
// the CRC of those 14 bytes at 14.
void put_journal_lengths(std::uint8_t* out, const JournalLengths& lengths) {
  out[0] = static_cast<std::uint8_t>(JOURNAL_KIND_LENGTHS);
  for (int i = 0; i < JOURNAL_FILES; ++i) put_u32(out + 1 + 4 * i, lengths.lengths[i]);
  out[13] = lengths.unsynced;
  put_u32(out + 14, crc_of(out, 14));
}

void append_journal_lengths(std::vector<std::uint8_t>& out, const JournalLengths& lengths) {
  // Grown first, since the resize may move the buffer that the next line points into.
  out.resize(out.size() + JOURNAL_LENGTHS_BYTES);
  put_journal_lengths(out.data() + out.size() - JOURNAL_LENGTHS_BYTES, lengths);
}

JournalParse parse_journal(const std::vector<std::uint8_t>& bytes, JournalContents& out) {
  // journal_rollback passes the same object twice, so entries and a commit record from an earlier
  // parse must not linger.
  out = JournalContents{};
  if (bytes.size() < JOURNAL_HEADER_BYTES || !std::equal(kMagicStem.begin(), kMagicStem.end(), bytes.begin()) ||
      (bytes[7] != '1' && bytes[7] != '2') || get_u32(&bytes[20]) != crc_of(bytes.data(), 20))
    return JournalParse::header_bad;
  out.version = bytes[7] - '0';
  for (int i = 0; i < JOURNAL_FILES; ++i) out.lengths[i] = get_u32(&bytes[8 + 4 * i]);
  const int last_kind = out.version == 1 ? JOURNAL_FILES - 1 : JOURNAL_KIND_LENGTHS;

  // A commit record ends the journal and says by its length where it begins; the entries end
  // there.
  std::size_t end = bytes.size();
  if (bytes.size() >= JOURNAL_HEADER_BYTES + COMMIT_TRAILER_BYTES) {
    const std::size_t length = commit_record_length(&bytes[bytes.size() - COMMIT_TRAILER_BYTES]);
    // The record may not reach into the header: in a journal of 100 bytes it can take at most 76.
    if (length <= bytes.size() - JOURNAL_HEADER_BYTES &&
        parse_commit_record(bytes, bytes.size() - length, out.commit)) {
      out.committed = true;
      out.commit_at = end = bytes.size() - length;
    }
  }
  std::size_t at = JOURNAL_HEADER_BYTES;
  while (end > at) {
    const int kind = bytes[at];
    if (kind > last_kind) break;
    if (kind == JOURNAL_KIND_LENGTHS) {
      if (end - at < JOURNAL_LENGTHS_BYTES || get_u32(&bytes[at + 14]) != crc_of(&bytes[at], 14)) break;
      JournalLengths lengths;
      for (int i = 0; i < JOURNAL_FILES; ++i) lengths.lengths[i] = get_u32(&bytes[at + 1 + 4 * i]);
      lengths.unsynced = bytes[at + 13];
      out.later_lengths.push_back(lengths);
      at += JOURNAL_LENGTHS_BYTES;
      continue;
    }
    if (end - at < JOURNAL_ENTRY_OVERHEAD) break;
    // Kinds 1 and 4 both give file 1; the kind itself later picks the list.
    const int file = kind % JOURNAL_KIND_WRITTEN;
    const std::uint32_t offset = get_u32(&bytes[at + 1]);
    const std::uint32_t length = get_u32(&bytes[at + 5]);
    // Subtracting cannot wrap after the check above, and a damaged length is caught before the CRC
    // reads that far.
    if (end - at - JOURNAL_ENTRY_OVERHEAD < length) break;   // cut short
    const std::size_t body = 9 + static_cast<std::size_t>(length);
    if (get_u32(&bytes[at + body]) != crc_of(&bytes[at], body)) break;
    // Summed in 64 bits: offset 0xFFFFFFF0 plus length 32 would wrap to 16 in 32 bits and pass.
    if (std::uint64_t{offset} + length > out.lengths[file]) break;
    JournalEntry entry;
    entry.file = file;
    entry.offset = offset;
    entry.bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + 9),
                       bytes.begin() + static_cast<std::ptrdiff_t>(at + body));
    (kind < JOURNAL_KIND_WRITTEN ? out.entries : out.written).push_back(std::move(entry));
    at += body + 4;
  }
  // Stopping early is still ok: the entries taken before the bad one stand.
  return JournalParse::ok;
}

}  // namespace vx
