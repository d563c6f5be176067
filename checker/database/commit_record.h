#pragma once
// The commit record that ends the journal of a run that closed cleanly
// (docs/duplicate-store.md gives its bytes):
//
//   magic "DUPECMT1" (8 bytes), boot id length (u8, at most 64), the boot id (text),
//   the final lengths of DUPE.IDX, DUPE.IXX and DUPE.IZX (u32 each), the range count (u32),
//   per range: file (u8), offset (u32), length (u32), CRC-32 of the file's final bytes there
//   (u32); the record's length in bytes (u32, all of it); then the CRC-32 of every byte of
//   the record before it (u32). The length lets a reader find the record from the journal's
//   end without reading the entries before it.
//
// A clean close writes the run's changes back without syncing them and appends this record,
// unsynced too. The journal itself was synced before the first store byte was written, so at
// any instant after a power cut either the journal still rolls the store back, or the record
// and every byte it names are on disk; the record tells the next open which of the two it
// faces (the same boot: the kernel holds it all; another boot: the CRCs tell).

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vx {

inline constexpr int COMMIT_FILES = 3;   // 0 DUPE.IDX, 1 DUPE.IXX, 2 DUPE.IZX

struct CommitRange {
  int file = 0;
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
  std::uint32_t crc = 0;   // of the file's final bytes [offset, offset + length)
  friend bool operator==(const CommitRange&, const CommitRange&) = default;
};

struct CommitRecord {
  std::string boot_id;                                  // empty when it could not be read
  std::array<std::uint32_t, COMMIT_FILES> lengths{};    // the files' final lengths
  std::vector<CommitRange> ranges;                      // every range the run wrote
  friend bool operator==(const CommitRecord&, const CommitRecord&) = default;
};

// Appends the record's bytes. The boot id must be at most BOOT_ID_MAX (64) bytes long and
// every range inside its file's final length (the caller builds them so).
void append_commit_record(std::vector<std::uint8_t>& out, const CommitRecord& record);

// Reads a record that starts at `at` and must end the bytes exactly. false when the bytes
// there are no whole, good record: cut short, another magic, a length or a CRC that does not
// match, a boot id too long, a range that names another file or reaches past its final
// length, or bytes after it.
bool parse_commit_record(const std::vector<std::uint8_t>& bytes, std::size_t at, CommitRecord& out);

// The length that the last 8 bytes of a journal give, if they end a record: where to look
// for it (it may be anything when they do not; parse_commit_record decides).
std::size_t commit_record_length(const std::uint8_t* last8);
inline constexpr std::size_t COMMIT_TRAILER_BYTES = 8;   // length and CRC

enum class CommitCheck {
  intact,     // every final length and range CRC matches the files
  mismatch,   // a length or a CRC differs: the run's writes did not all reach the files
  failed,     // a file could not be read
};

// Reads [offset, offset + n) of `file` into `buffer`; false when it cannot.
using CommitReader = std::function<bool(int file, std::int64_t offset, std::uint8_t* buffer, std::size_t n)>;

// Compares the record with the files, whose current lengths are `lengths`: reads only the
// ranges the record names.
CommitCheck check_commit(const CommitRecord& record, const std::array<std::int64_t, COMMIT_FILES>& lengths,
                         const CommitReader& read);

}  // namespace vx
