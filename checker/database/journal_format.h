#pragma once
// The bytes of DUPE.JNL, the rollback journal of a run (docs/duplicate-store.md).
//
//   header: magic "DUPEJNL1" (8 bytes), the lengths of DUPE.IDX, DUPE.IXX and DUPE.IZX at the
//           run's open (u32 each), the CRC-32 of these 20 bytes (u32)
//   entry*: file (u8: 0 DUPE.IDX, 1 DUPE.IXX, 2 DUPE.IZX), offset (u32), length (u32), the
//           file's bytes [offset, offset + length) as they were at open, the CRC-32 of the
//           entry's bytes before it (u32)
//
// All numbers little-endian. Entries are appended in the order their ranges were first
// changed; a range lies wholly below its file's length at open.

#include <array>
#include <cstdint>
#include <vector>

#include "checker/database/commit_record.h"

namespace vx {

inline constexpr std::size_t JOURNAL_HEADER_BYTES = 24;
inline constexpr std::size_t JOURNAL_ENTRY_OVERHEAD = 13;   // file, offset, length, CRC
inline constexpr int JOURNAL_FILES = 3;                     // 0 IDX, 1 IXX, 2 IZX

struct JournalEntry {
  int file = 0;
  std::uint32_t offset = 0;
  std::vector<std::uint8_t> bytes;   // the original bytes of the range
  friend bool operator==(const JournalEntry&, const JournalEntry&) = default;
};

struct JournalContents {
  std::array<std::uint32_t, JOURNAL_FILES> lengths{};   // the files' lengths at open
  std::vector<JournalEntry> entries;                    // the good ones, in order
  // The commit record, when a whole and good one ends the journal
  // (checker/database/commit_record.h); `commit_at` is where it starts.
  bool committed = false;
  CommitRecord commit;
  std::size_t commit_at = 0;
};

// The CRC-32 that closes the header and every entry: of the n bytes before it.
std::uint32_t journal_crc(const std::uint8_t* bytes, std::size_t n);

// Appends the header for `lengths`.
void append_journal_header(std::vector<std::uint8_t>& out,
                           const std::array<std::uint32_t, JOURNAL_FILES>& lengths);
// Appends one entry: `n` original bytes of `file` at `offset`.
void append_journal_entry(std::vector<std::uint8_t>& out, int file, std::uint32_t offset,
                          const std::uint8_t* bytes, std::uint32_t n);

enum class JournalParse {
  header_bad,   // shorter than a header, wrong magic, or a CRC that does not match
  ok,           // the header and every entry up to the first bad or incomplete one
};

// Reads a whole journal. Entries are taken in order up to the first one that is cut short,
// fails its CRC, names a file other than 0..2, or reaches beyond its file's length at open;
// that one and everything after it are never applied (no store byte was written after them).
// A good commit record that ends the bytes (found by the length in its last 8 bytes) sets
// `committed`, and the entries are read up to where it begins; a torn or damaged one is no
// record.
JournalParse parse_journal(const std::vector<std::uint8_t>& bytes, JournalContents& out);

}  // namespace vx
