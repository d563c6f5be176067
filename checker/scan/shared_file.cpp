// open_shared, file_size, file_crc32 and file_signature.

#include "checker/scan/shared_file.h"

#include <algorithm>
#include <array>

#include "checker/profile.h"
#include "checker/scan/crc32.h"
#include "platform/dos_clock.h"
#include "platform/file_ops.h"

namespace vx {
namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// One attempt; the stream stays closed when it fails.
void try_open(FileStream& stream, std::string_view path, char mode) {
  if (mode == 'R') {
    (void)stream.open(path, OpenMode::read, Share::deny_write);
  } else if (mode == 'W') {
    if (!file_exists(path)) {
      // create_new rather than truncating: a file that another node created a moment ago
      // keeps its content.
      FileStream created;
      if (created.open(path, OpenMode::create_new, Share::deny_read_write) == DosError::ok) {
        (void)created.close();
      }
    }
    (void)stream.open(path, OpenMode::update, Share::deny_read_write);
  }
}

// The size of an open file as file_size reports it, as std::uint32_t.
std::uint32_t stream_size32(FileStream& stream) {
  const std::int64_t size = stream.size();
  if (size < 0 || size > std::int64_t{0xFFFFFFFF}) return 0;
  return static_cast<std::uint32_t>(size);
}

// The CRC of the next `size` bytes of an open stream; `complete` as file_crc32 sets it.
std::uint32_t stream_crc32(FileStream& stream, std::uint32_t size, bool& complete) {
  complete = false;
  // Page-aligned, so that the host's copy into it runs on whole cache lines and pages.
  alignas(4096) std::array<unsigned char, kFileCrcBlock> block;
  std::uint32_t crc = kCrc32Start;
  std::uint32_t remaining = size;
  bool whole = true;
  // Blocks of 16384 while more than that is left, then the rest (0 to 16384 bytes): a file
  // of exactly 16384 bytes is one block and a read of nothing.
  while (whole && remaining > kFileCrcBlock) {
    const std::size_t got = stream.read(block.data(), kFileCrcBlock);
    crc = crc32_update(block.data(), got, crc);
    whole = got == kFileCrcBlock;
    remaining -= static_cast<std::uint32_t>(kFileCrcBlock);
  }
  if (whole && remaining > 0) {
    // The rest is asked for as a whole block, which the stream reads straight into the
    // buffer in one host read instead of through its own window; only the `remaining`
    // bytes count, whatever a file that grew meanwhile has after them.
    const std::size_t got = stream.read(block.data(), kFileCrcBlock);
    whole = got >= remaining;
    if (whole) crc = crc32_update(block.data(), remaining, crc);
  }
  if (!whole) return 0;
  complete = true;
  return crc ^ kCrc32Final;
}

}  // namespace

FileStream open_shared(std::string_view path, char mode, int tries) {
  mode = upper(mode);
  FileStream stream;
  for (int attempt = 0; attempt < tries && !stream.is_open(); ++attempt) {
    // A read of a file that is not there (or cannot be read) gives up without waiting. The
    // first attempt stands in for that test, since the usual file opens at once; only when
    // it failed is existence looked at, before any pause.
    if (attempt == 1 && mode != 'W' && !file_exists(path)) return stream;
    if (attempt > 0 && kProfile.retry_pause_ms > 0) {
      delay_ms(static_cast<unsigned>(kProfile.retry_pause_ms));
    }
    try_open(stream, path, mode);
  }
  return stream;
}

std::int32_t file_size(std::string_view path) {
  if (!file_exists(path)) return 0;
  FileStream stream = open_shared(path, 'r', kFileSizeTries);
  if (!stream.is_open()) return 0;
  const std::uint32_t size = stream_size32(stream);
  (void)stream.close();
  return static_cast<std::int32_t>(size);
}

std::uint32_t file_crc32(std::string_view path, std::uint32_t size, bool& complete) {
  complete = false;
  FileStream stream = open_shared(path, 'r', kFileCrcTries);
  if (!stream.is_open()) return 0;
  const std::uint32_t crc = stream_crc32(stream, size, complete);
  (void)stream.close();
  return crc;
}

FileSignature file_signature(std::string_view path) {
  FileSignature sig;
  // The larger of the two try counts, so that no file that file_size and file_crc32 opened
  // one after the other fails to open here.
  FileStream stream = open_shared(path, 'r', std::max(kFileSizeTries, kFileCrcTries));
  if (!stream.is_open()) return sig;
  sig.size = stream_size32(stream);
  // Taking the size leaves the position alone; the rewind makes the start explicit.
  if (stream.seek(0)) sig.crc = stream_crc32(stream, sig.size, sig.complete);
  (void)stream.close();
  return sig;
}

}  // namespace vx
