#pragma once
// The bytes of DUPE.JNL, the rollback journal of a run (docs/duplicate-store.md).
//
//   header: magic "DUPEJNL2" (8 bytes), the lengths of DUPE.IDX, DUPE.IXX and DUPE.IZX at the
//           run's open (u32 each), the CRC-32 of these 20 bytes (u32)
//   entry*: kind (u8), then
//     kinds 0..2, an original: offset (u32), length (u32), the bytes [offset, offset + length)
//           of file `kind` (0 DUPE.IDX, 1 DUPE.IXX, 2 DUPE.IZX) as they were at open;
//     kinds 3..5, written bytes: offset (u32), length (u32), what the run is about to write
//           into file `kind - 3` over bytes the journal holds the originals of (a write-back,
//           or the new file that replaces it);
//     kind 6, lengths: the three files' lengths once those writes are done (u32 each), and a
//           byte with bit f set when file f is (about to be) replaced by a new file whose
//           bytes and name are not synced;
//     each closed by the CRC-32 of the entry's bytes before it (u32).
//
// All numbers little-endian. Originals and written bytes lie wholly below their file's length
// at open. Entries are appended in the order the run noted them; before every write-back the
// written bytes and lengths it is about to leave come first, then the originals it needs.
//
// A journal of an earlier build ("DUPEJNL1") has the same header and only originals: it says
// what the files held at its run's open, not what that run wrote.

#include <array>
#include <cstdint>
#include <vector>

#include "checker/database/commit_record.h"

namespace vx {

inline constexpr std::size_t JOURNAL_HEADER_BYTES = 24;
inline constexpr std::size_t JOURNAL_ENTRY_OVERHEAD = 13;   // kind, offset, length, CRC
inline constexpr int JOURNAL_FILES = 3;                     // 0 IDX, 1 IXX, 2 IZX
inline constexpr int JOURNAL_VERSION = 2;                   // what this build writes
inline constexpr int JOURNAL_KIND_WRITTEN = 3;              // + file
inline constexpr int JOURNAL_KIND_LENGTHS = 6;
inline constexpr std::size_t JOURNAL_LENGTHS_BYTES = 1 + 12 + 1 + 4;

struct JournalEntry {
  int file = 0;
  std::uint32_t offset = 0;
  std::vector<std::uint8_t> bytes;   // the original (or the written) bytes of the range
  friend bool operator==(const JournalEntry&, const JournalEntry&) = default;
};

// What a lengths entry says: the files' lengths once the writes noted so far are done.
struct JournalLengths {
  std::array<std::uint32_t, JOURNAL_FILES> lengths{};
  std::uint8_t unsynced = 0;   // bit f: file f replaced by a new file, neither synced
  friend bool operator==(const JournalLengths&, const JournalLengths&) = default;
};

struct JournalContents {
  int version = JOURNAL_VERSION;                        // 1: a journal of an earlier build
  std::array<std::uint32_t, JOURNAL_FILES> lengths{};   // the files' lengths at open
  std::vector<JournalEntry> entries;                    // the good originals, in order
  std::vector<JournalEntry> written;                    // the good written bytes, in order
  std::vector<JournalLengths> later_lengths;            // the good lengths entries, in order
  // The commit record, when a whole and good one ends the journal
  // (checker/database/commit_record.h); `commit_at` is where it starts.
  bool committed = false;
  CommitRecord commit;
  std::size_t commit_at = 0;
};

// The CRC-32 that closes the header and every entry: of the n bytes before it.
std::uint32_t journal_crc(const std::uint8_t* bytes, std::size_t n);

// Appends the header for `lengths`, with the magic of `version` (1 only to make journals of an
// earlier build for tests).
void append_journal_header(std::vector<std::uint8_t>& out,
                           const std::array<std::uint32_t, JOURNAL_FILES>& lengths,
                           int version = JOURNAL_VERSION);
// Appends one original: `n` bytes of `file` at `offset` as they were at open.
void append_journal_entry(std::vector<std::uint8_t>& out, int file, std::uint32_t offset,
                          const std::uint8_t* bytes, std::uint32_t n);
// Appends written bytes: `n` bytes the run writes into `file` at `offset`.
void append_journal_written(std::vector<std::uint8_t>& out, int file, std::uint32_t offset,
                            const std::uint8_t* bytes, std::uint32_t n);
// Appends a lengths entry (JOURNAL_LENGTHS_BYTES) at `out`.
void put_journal_lengths(std::uint8_t* out, const JournalLengths& lengths);
void append_journal_lengths(std::vector<std::uint8_t>& out, const JournalLengths& lengths);

enum class JournalParse {
  header_bad,   // shorter than a header, an unknown magic, or a CRC that does not match
  ok,           // the header and every entry up to the first bad or incomplete one
};

// Reads a whole journal. Entries are taken in order up to the first one that is cut short,
// fails its CRC, is of an unknown kind (a journal of an earlier build knows only originals),
// or reaches beyond its file's length at open; that one and everything after it are never
// used (no store byte was written after them). A good commit record that ends the bytes
// (found by the length in its last 8 bytes) sets `committed`, and the entries are read up to
// where it begins; a torn or damaged one is no record.
JournalParse parse_journal(const std::vector<std::uint8_t>& bytes, JournalContents& out);

}  // namespace vx
