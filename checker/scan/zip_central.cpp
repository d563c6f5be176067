// The backward search for the end record and the walk over the central headers.

#include "checker/scan/zip_central.h"

#include <algorithm>
#include <array>
#include <limits>

namespace vx {
namespace {

std::uint16_t le16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(le16(p)) | (static_cast<std::uint32_t>(le16(p + 2)) << 16);
}
std::uint64_t le64(const unsigned char* p) {
  return static_cast<std::uint64_t>(le32(p)) | (static_cast<std::uint64_t>(le32(p + 4)) << 32);
}

// Reads exactly n bytes at offset; false when the file does not hold them.
bool read_at(FileStream& file, std::int64_t offset, void* buffer, std::size_t n) {
  return file.seek(offset) && file.read(buffer, n) == n;
}

// The 64-bit directory offset of a ZIP64 archive: the locator sits right before the end
// record and names the ZIP64 end record, whose field at 48 is the offset.
bool read_zip64_offset(FileStream& file, std::int64_t record_offset, std::int64_t length,
                       std::uint64_t& offset) {
  constexpr int kLocatorBytes = 20;
  constexpr int kZip64EndBytes = 56;
  if (record_offset < kLocatorBytes) return false;
  std::array<unsigned char, kLocatorBytes> locator{};
  if (!read_at(file, record_offset - kLocatorBytes, locator.data(), locator.size())) {
    return false;
  }
  if (le32(locator.data()) != kZip64LocatorSignature) return false;
  const std::uint64_t zip64_end = le64(locator.data() + 8);
  if (length < kZip64EndBytes ||
      zip64_end > static_cast<std::uint64_t>(length - kZip64EndBytes)) {
    return false;
  }
  std::array<unsigned char, kZip64EndBytes> record{};
  if (!read_at(file, static_cast<std::int64_t>(zip64_end), record.data(), record.size())) {
    return false;
  }
  if (le32(record.data()) != kZip64EndSignature) return false;
  offset = le64(record.data() + 48);
  return true;
}

bool read_end_record(FileStream& file, std::int64_t at, std::int64_t length, ZipEnd& end) {
  std::array<unsigned char, kZipEndRecordBytes> r{};
  if (!read_at(file, at, r.data(), r.size())) return false;
  ZipEnd found;
  found.record_offset = at;
  found.disk = le16(&r[4]);
  found.directory_disk = le16(&r[6]);
  found.entries_on_disk = le16(&r[8]);
  found.entries = le16(&r[10]);
  found.directory_size = le32(&r[12]);
  found.recorded_offset = le32(&r[16]);
  found.comment_length = le16(&r[20]);
  found.directory_offset = found.recorded_offset;
  // 0xFFFFFFFF says "see the ZIP64 record"; taken literally it would point past the end of
  // any archive under 4 GiB and hide every member from the count.
  std::uint64_t offset64 = 0;
  if (found.recorded_offset == 0xFFFFFFFFu && read_zip64_offset(file, at, length, offset64)) {
    found.directory_offset = offset64;
    found.zip64 = true;
  }
  end = found;
  return true;
}

// The ZIP64 extended information extra field (tag 0x0001) begins with the uncompressed
// size when the header's own field is 0xFFFFFFFF.
bool zip64_size(const unsigned char* extra, std::size_t n, std::uint64_t& size) {
  std::size_t at = 0;
  while (at + 4 <= n) {
    const std::uint16_t tag = le16(extra + at);
    const std::uint16_t bytes = le16(extra + at + 2);
    if (at + 4 + bytes > n) return false;
    if (tag == 0x0001) {
      if (bytes < 8) return false;
      size = le64(extra + at + 4);
      return true;
    }
    at += 4 + bytes;
  }
  return false;
}

}  // namespace

int zip_find_end(FileStream& file, ZipEnd& end) {
  const std::int64_t length = file.size();
  if (length < 0) return ZIP_END_NOT_FOUND;
  std::array<unsigned char, kZipSearchWindow> window{};
  for (std::int64_t pos = length - kZipSearchWindow; pos > -kZipSearchStep;
       pos -= kZipSearchStep) {
    // A window that would begin before the file covers its start: indexes are offsets.
    const std::int64_t start = std::max<std::int64_t>(pos, 0);
    const auto want = static_cast<std::size_t>(pos >= 0 ? kZipSearchWindow : pos + kZipSearchWindow);
    if (!file.seek(start)) return ZIP_END_NOT_FOUND;
    const auto got = static_cast<std::int64_t>(file.read(window.data(), want));
    for (std::int64_t i = got - 4; i >= 1; --i) {
      if (window[i] != 0x50 || window[i + 1] != 0x4B || window[i + 2] != 0x05 ||
          window[i + 3] != 0x06) {
        continue;
      }
      // Four signature bytes at the very end are no record: its fields would lie outside
      // the file. The search goes on towards the start.
      if (start + i + kZipEndRecordBytes > length) continue;
      if (read_end_record(file, start + i, length, end)) return ZIP_END_FOUND;
    }
  }
  return ZIP_END_NOT_FOUND;
}

ZipCentralWalker::ZipCentralWalker(FileStream& file, const ZipEnd& end)
    : file_(file), length_(std::max<std::int64_t>(file.size(), 0)) {
  // An offset beyond the file (or beyond what a signed position holds) ends the walk at once.
  position_ = end.directory_offset > static_cast<std::uint64_t>(length_)
                  ? length_
                  : static_cast<std::int64_t>(end.directory_offset);
}

bool ZipCentralWalker::next(ZipMember& member) {
  if (done_) return false;
  std::array<unsigned char, kZipCentralHeaderBytes> h{};
  if (length_ - position_ < kZipCentralHeaderBytes ||
      !read_at(file_, position_, h.data(), h.size()) || le32(h.data()) != kZipCentralSignature) {
    done_ = true;
    return false;
  }
  // From here on the member is returned: it is filled in place, so its name keeps the
  // memory it had for the member before.
  ZipMember& out = member;
  out.header_offset = position_;
  out.crc = le32(&h[16]);
  out.recorded_size = le32(&h[24]);
  out.size = out.recorded_size;
  const std::uint16_t name_length = le16(&h[28]);
  const std::uint16_t extra_length = le16(&h[30]);
  const std::uint16_t comment_length = le16(&h[32]);
  position_ += kZipCentralHeaderBytes;

  // Name and extra field follow the header; only what the file holds is read.
  auto available = [&](std::uint16_t wanted) {
    return static_cast<std::size_t>(
        std::min<std::int64_t>(wanted, std::max<std::int64_t>(length_ - position_, 0)));
  };
  out.name.resize(available(name_length));
  out.name.resize(file_.read(out.name.data(), out.name.size()));
  bool truncated = out.name.size() < name_length;
  position_ += name_length;

  extra_.resize(available(extra_length));
  if (!extra_.empty() && !read_at(file_, position_, extra_.data(), extra_.size())) {
    truncated = true;
  }
  truncated = truncated || extra_.size() < extra_length;
  position_ += extra_length;
  position_ += comment_length;
  truncated = truncated || position_ > length_;

  std::uint64_t size64 = 0;
  if (out.recorded_size == 0xFFFFFFFFu && zip64_size(extra_.data(), extra_.size(), size64) &&
      size64 <= std::numeric_limits<std::uint32_t>::max()) {
    out.size = static_cast<std::uint32_t>(size64);
  }
  out.truncated = truncated;
  done_ = truncated;
  ++count_;
  return true;
}

}  // namespace vx
