#include "checker/database/journal_format.h"

#include <algorithm>

#include "checker/database/little_endian.h"
#include "checker/scan/crc32.h"

namespace vx {

namespace {

constexpr std::array<std::uint8_t, 8> kMagic{'D', 'U', 'P', 'E', 'J', 'N', 'L', '1'};

std::uint32_t crc_of(const std::uint8_t* bytes, std::size_t n) { return journal_crc(bytes, n); }

}  // namespace

std::uint32_t journal_crc(const std::uint8_t* bytes, std::size_t n) {
  return crc32_update(bytes, n, kCrc32Start) ^ kCrc32Final;
}

void append_journal_header(std::vector<std::uint8_t>& out,
                           const std::array<std::uint32_t, JOURNAL_FILES>& lengths) {
  const std::size_t at = out.size();
  out.insert(out.end(), kMagic.begin(), kMagic.end());
  for (std::uint32_t length : lengths) put_u32(out, length);
  put_u32(out, crc_of(out.data() + at, out.size() - at));
}

void append_journal_entry(std::vector<std::uint8_t>& out, int file, std::uint32_t offset,
                          const std::uint8_t* bytes, std::uint32_t n) {
  const std::size_t at = out.size();
  out.push_back(static_cast<std::uint8_t>(file));
  put_u32(out, offset);
  put_u32(out, n);
  out.insert(out.end(), bytes, bytes + n);
  put_u32(out, crc_of(out.data() + at, out.size() - at));
}

JournalParse parse_journal(const std::vector<std::uint8_t>& bytes, JournalContents& out) {
  out = JournalContents{};
  if (bytes.size() < JOURNAL_HEADER_BYTES ||
      !std::equal(kMagic.begin(), kMagic.end(), bytes.begin()) ||
      get_u32(&bytes[20]) != crc_of(bytes.data(), 20))
    return JournalParse::header_bad;
  for (int i = 0; i < JOURNAL_FILES; ++i) out.lengths[i] = get_u32(&bytes[8 + 4 * i]);

  // A commit record ends the journal and says by its length where it begins; the entries end
  // there.
  std::size_t end = bytes.size();
  if (bytes.size() >= JOURNAL_HEADER_BYTES + COMMIT_TRAILER_BYTES) {
    const std::size_t length = commit_record_length(&bytes[bytes.size() - COMMIT_TRAILER_BYTES]);
    if (length <= bytes.size() - JOURNAL_HEADER_BYTES &&
        parse_commit_record(bytes, bytes.size() - length, out.commit)) {
      out.committed = true;
      out.commit_at = end = bytes.size() - length;
    }
  }
  std::size_t at = JOURNAL_HEADER_BYTES;
  while (end - at >= JOURNAL_ENTRY_OVERHEAD) {
    const int file = bytes[at];
    const std::uint32_t offset = get_u32(&bytes[at + 1]);
    const std::uint32_t length = get_u32(&bytes[at + 5]);
    if (end - at - JOURNAL_ENTRY_OVERHEAD < length) break;   // cut short
    const std::size_t body = 9 + static_cast<std::size_t>(length);
    if (get_u32(&bytes[at + body]) != crc_of(&bytes[at], body)) break;
    if (file >= JOURNAL_FILES || std::uint64_t{offset} + length > out.lengths[file]) break;
    JournalEntry entry;
    entry.file = file;
    entry.offset = offset;
    entry.bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + 9),
                       bytes.begin() + static_cast<std::ptrdiff_t>(at + body));
    out.entries.push_back(std::move(entry));
    at += body + 4;
  }
  return JournalParse::ok;
}

}  // namespace vx
