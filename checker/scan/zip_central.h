#pragma once
// Reading a ZIP archive's central directory: where its end record is, and the crc-32,
// uncompressed size and name of every member, without touching the members' data.
//
// The file is read through an open FileStream that the caller owns, opens and closes
// (open_shared(path, 'r', 10)); the reader only seeks and reads in it. Archives come from
// strangers, so every value in them is treated as untrusted: nothing is read outside the
// file, memory stays bounded by the longest name or extra field (64 KiB), and a walk visits
// at most (file length / 46) entries because each step moves strictly forward by at least
// one 46-byte header.
//
// ZIP64: an end record whose directory offset is 0xFFFFFFFF is followed back to its ZIP64
// end record (through the locator just before it) for the 64-bit offset; a member whose
// uncompressed size is 0xFFFFFFFF takes the size from its ZIP64 extra field when that size
// fits 32 bits. In every other case the values are taken as they stand. Disk numbers are
// not looked at: the directory offset is taken as an offset into this file.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_stream.h"

namespace vx {

inline constexpr int ZIP_END_FOUND = 0;
inline constexpr int ZIP_END_NOT_FOUND = 1;   // no end record, or the file cannot be read

inline constexpr std::uint32_t kZipEndSignature = 0x06054B50;       // "PK\5\6"
inline constexpr std::uint32_t kZipCentralSignature = 0x02014B50;   // "PK\1\2"
inline constexpr std::uint32_t kZip64EndSignature = 0x06064B50;     // "PK\6\6"
inline constexpr std::uint32_t kZip64LocatorSignature = 0x07064B50; // "PK\6\7"
inline constexpr int kZipEndRecordBytes = 22;
inline constexpr int kZipCentralHeaderBytes = 46;
inline constexpr int kZipSearchWindow = 4096;   // bytes read per step of the backward search
inline constexpr int kZipSearchStep = 4060;     // windows overlap by 36 bytes

// The end-of-central-directory record as found. Only directory_offset drives the walk;
// the other fields are there for messages and tests.
struct ZipEnd {
  std::int64_t record_offset = -1;       // file offset of the record's signature
  std::uint16_t disk = 0;                // number of this disk
  std::uint16_t directory_disk = 0;      // disk where the central directory starts
  std::uint16_t entries_on_disk = 0;
  std::uint16_t entries = 0;             // total entries as recorded (not used by the walk)
  std::uint32_t directory_size = 0;
  std::uint32_t recorded_offset = 0;     // the record's own 32-bit directory offset
  std::uint16_t comment_length = 0;
  std::uint64_t directory_offset = 0;    // where the walk begins (ZIP64 value when used)
  bool zip64 = false;                    // directory_offset came from a ZIP64 end record
};

// One central directory entry.
struct ZipMember {
  std::int64_t header_offset = 0;   // file offset of its 46-byte header
  std::uint32_t crc = 0;            // crc-32 field
  std::uint32_t size = 0;           // uncompressed size (ZIP64 extra value when it applies)
  std::uint32_t recorded_size = 0;  // the header's own uncompressed size field
  std::string name;                 // the stored bytes, any values (NUL included) possible
  // The name, extra field or comment runs past the end of the file. The header itself is
  // complete, so crc and size are as recorded; name holds the bytes that are there. The
  // walk ends after this member.
  bool truncated = false;
};

// Searches the file backwards for the end record: windows of 4096 bytes starting 4060
// bytes apart from (length - 4096) down while the start is above -4060; a window that
// would start before the file covers its first (start + 4096) bytes. Each window is
// searched from its last position where 4 bytes fit down to index 1 (index 0 is searched
// as index 4060 of the next window); the first hit from the end that leaves a whole
// 22-byte record inside the file is the record. So the record is never found at offset 0,
// nor in a file shorter than 37 bytes.
// Returns ZIP_END_FOUND and fills `end`, or ZIP_END_NOT_FOUND (end untouched).
[[nodiscard]] int zip_find_end(FileStream& file, ZipEnd& end);

// Walks the central headers from end.directory_offset in file order. Reads sequentially
// and never moves backwards. The file must stay open while the walker is used.
class ZipCentralWalker {
 public:
  ZipCentralWalker(FileStream& file, const ZipEnd& end);

  // Fills `member` with the next entry and returns true; returns false (member untouched)
  // when fewer than 46 bytes are left, the next 46 bytes do not begin with the central
  // header signature, or the previous member was truncated.
  bool next(ZipMember& member);

  // How many members next() has returned.
  std::int64_t count() const { return count_; }

 private:
  FileStream& file_;
  std::int64_t length_;
  std::int64_t position_;
  std::int64_t count_ = 0;
  bool done_ = false;
  std::vector<unsigned char> extra_;   // reused for every member's extra field
};

}  // namespace vx
