// open_shared, file_size and file_crc32.

#include "checker/scan/shared_file.h"

#include <vector>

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

}  // namespace

FileStream open_shared(std::string_view path, char mode, int tries) {
  mode = upper(mode);
  FileStream stream;
  if (mode != 'W' && !file_exists(path)) return stream;
  for (int attempt = 0; attempt < tries && !stream.is_open(); ++attempt) {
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
  const std::int64_t size = stream.size();
  (void)stream.close();
  if (size < 0 || size > std::int64_t{0xFFFFFFFF}) return 0;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(size));
}

std::uint32_t file_crc32(std::string_view path, std::uint32_t size, bool& complete) {
  complete = false;
  FileStream stream = open_shared(path, 'r', kFileCrcTries);
  if (!stream.is_open()) return 0;
  std::vector<unsigned char> block(kFileCrcBlock);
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
  if (whole) {
    const std::size_t got = stream.read(block.data(), remaining);
    crc = crc32_update(block.data(), got, crc);
    whole = got == remaining;
  }
  (void)stream.close();
  if (!whole) return 0;
  complete = true;
  return crc ^ kCrc32Final;
}

}  // namespace vx
