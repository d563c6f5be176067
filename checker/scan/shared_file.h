#pragma once
// The retrying open with a sharing mode that every checker file but the log and
// MORVAINE.INI goes through, and the size and CRC-32 of a file read through it.
//
// Several checkers may run at once (one per node) while other programs write the files
// being checked, so a failed open is tried again: `tries` attempts in all, with a pause of
// kProfile.retry_pause_ms between them (10 ms in the DOS build, none in the OS/2 build).

#include <cstdint>
#include <string_view>

#include "platform/file_stream.h"

namespace vx {

// Opens a DOS path as a binary stream; the caller owns and closes it.
//   'r' / 'R': read; others may read the file but not write it. A file that does not exist
//              gives a closed stream at once: one attempt finds it missing, and there is no
//              pause and no further attempt.
//   'w' / 'W': update, exclusive (others may neither read nor write). A missing file is
//              first created empty (exclusively, never truncating one that appeared in
//              between); an existing file keeps its content: writing starts at its
//              beginning and an older, longer content keeps its tail.
// Any other letter opens nothing: a closed stream once the attempts are spent.
// Returns a closed stream when every attempt failed (tries <= 0 attempts nothing); the
// cause is not reported.
[[nodiscard]] FileStream open_shared(std::string_view path, char mode, int tries);

// Size in bytes of a file, measured through open_shared(path, 'r', 30). 0 when the file does
// not exist or cannot be opened (the same as an empty file). The value is the low 32 bits
// of the size: a file of 2 GiB to 4 GiB - 1 comes back negative and means its size as
// std::uint32_t; a file of 4 GiB or more, whose size no 32-bit signature can hold, gives 0.
[[nodiscard]] std::int32_t file_size(std::string_view path);

// The CRC-32 (ZIP's, with the usual start value and final inversion) of the first `size`
// bytes of a file, read through open_shared(path, 'r', 10) in blocks of 16384 bytes.
// `complete` tells whether the value is the CRC of exactly `size` bytes:
//   file opened and `size` bytes read  -> the CRC, complete = true (size 0 gives 0);
//   file cannot be opened              -> 0, complete = false;
//   the file ends (or a read fails) before `size` bytes, e.g. it shrank after its size
//   was taken                          -> 0, complete = false.
// A caller must not record a signature unless `complete` is true.
[[nodiscard]] std::uint32_t file_crc32(std::string_view path, std::uint32_t size,
                                       bool& complete);

// The size and CRC-32 of a file taken through a single open, open_shared(path, 'r', 30):
// what the file check records as a plain file's signature. One open instead of one for
// file_size and one for file_crc32 halves the opens, locks and stats per checked file.
//   size:     as file_size gives it (the low 32 bits; 0 for a file of 4 GiB or more);
//   crc:      as file_crc32(path, size) gives it, read from the same open stream;
//   complete: as file_crc32 sets it.
// So: cannot be opened -> {0, 0, false}; empty or 4 GiB or more -> {0, 0, true}; a file
// that ends before its size was read (it shrank meanwhile) -> {size, 0, false}.
// A caller must not record a signature unless `complete` is true and (size, crc) is not
// (0, 0).
struct FileSignature {
  std::uint32_t size = 0;
  std::uint32_t crc = 0;
  bool complete = false;
};
[[nodiscard]] FileSignature file_signature(std::string_view path);

inline constexpr std::size_t kFileCrcBlock = 16384;   // bytes read per step by file_crc32
inline constexpr int kFileSizeTries = 30;
inline constexpr int kFileCrcTries = 10;

}  // namespace vx
