// The test ZIP writer.

#include "tests/support/zip_builder.h"

namespace vx::test {

// Works bit by bit, lowest bit first, without a table. Empty data gives 0, as the starting value
// and the final inversion cancel out.
std::uint32_t reference_crc32(std::string_view data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : data) {
    crc ^= c;
    for (int b = 0; b < 8; ++b) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return crc ^ 0xFFFFFFFFu;
}

// Overwrites bytes that are already there, low byte first, so at + 1 must lie inside the string:
// 0x1234 at 4 puts 0x34 at 4 and 0x12 at 5.
void put_le16(std::string& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
}
void put_le32(std::string& bytes, std::size_t at, std::uint32_t value) {
  put_le16(bytes, at, static_cast<std::uint16_t>(value & 0xFFFF));
  put_le16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}
void append_le16(std::string& bytes, std::uint16_t value) {
  bytes.push_back(static_cast<char>(value & 0xFF));
  bytes.push_back(static_cast<char>(value >> 8));
}
void append_le32(std::string& bytes, std::uint32_t value) {
  append_le16(bytes, static_cast<std::uint16_t>(value & 0xFFFF));
  append_le16(bytes, static_cast<std::uint16_t>(value >> 16));
}
void append_le64(std::string& bytes, std::uint64_t value) {
  append_le32(bytes, static_cast<std::uint32_t>(value & 0xFFFFFFFFu));
  append_le32(bytes, static_cast<std::uint32_t>(value >> 32));
}

// Builds a 12-byte extra field: the tag 1, the length 8 of what follows, and one 64-bit size.
std::string zip64_size_extra(std::uint64_t size) {
  std::string extra;
  append_le16(extra, 0x0001);
  append_le16(extra, 8);
  append_le64(extra, size);
  return extra;
}

namespace {
// Fixed time and date of every member: 2026-12-22 12:00:00 in DOS form.
constexpr std::uint16_t kDosTime = 12 << 11;
// Years count from 1980 in the top seven bits, then four bits of month and five of day: 46, 12 and
// 22 give 0x5D96.
constexpr std::uint16_t kDosDate = ((2026 - 1980) << 9) | (12 << 5) | 22;
}  // namespace

// Writes the members first, then the directory that points back at them, then the end records.
// Each position is noted just before its record is appended, so the offsets in the image index
// directly into its bytes.
ZipImage build_zip(const std::vector<ZipEntry>& entries, const ZipOptions& options) {
  ZipImage image;
  std::string& out = image.bytes;
  // The prefix counts in every offset taken below: with 3 bytes of it, the first local header is
  // at 3.
  out = options.prefix;
  std::vector<std::uint32_t> local_offsets;
  for (const ZipEntry& e : entries) {
    local_offsets.push_back(static_cast<std::uint32_t>(out.size()));
    // A given checksum is written as it is, without a look at the data; the directory entry below
    // makes the same choice, so both headers agree.
    const std::uint32_t crc = e.crc.value_or(reference_crc32(e.data));
    append_le32(out, 0x04034B50);
    append_le16(out, 10);                                         // version needed
    append_le16(out, 0);                                          // flags
    append_le16(out, 0);                                          // stored
    append_le16(out, kDosTime);
    append_le16(out, kDosDate);
    append_le32(out, crc);
    append_le32(out, static_cast<std::uint32_t>(e.data.size()));  // compressed
    // Only the uncompressed size can be overridden. The compressed size stays the true data
    // length, so the next header is still found behind the data.
    append_le32(out, e.size.value_or(static_cast<std::uint32_t>(e.data.size())));
    append_le16(out, static_cast<std::uint16_t>(e.name.size()));
    append_le16(out, 0);                                          // no local extra
    out += e.name;
    out += e.data;
  }
  image.directory_offset = static_cast<std::int64_t>(out.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ZipEntry& e = entries[i];
    image.header_offsets.push_back(static_cast<std::int64_t>(out.size()));
    append_le32(out, 0x02014B50);
    append_le16(out, 20);                                         // made by: MS-DOS, 2.0
    append_le16(out, 10);
    append_le16(out, 0);
    append_le16(out, 0);
    append_le16(out, kDosTime);
    append_le16(out, kDosDate);
    append_le32(out, e.crc.value_or(reference_crc32(e.data)));
    append_le32(out, static_cast<std::uint32_t>(e.data.size()));
    append_le32(out, e.size.value_or(static_cast<std::uint32_t>(e.data.size())));
    append_le16(out, static_cast<std::uint16_t>(e.name.size()));
    // The extra field goes into the directory entry alone; the local header gave its length as 0.
    append_le16(out, static_cast<std::uint16_t>(e.extra.size()));
    append_le16(out, static_cast<std::uint16_t>(e.comment.size()));
    append_le16(out, 0);                                          // disk
    append_le16(out, 0);                                          // internal attributes
    append_le32(out, 0x20);                                       // archive attribute
    append_le32(out, local_offsets[i]);
    out += e.name;
    out += e.extra;
    out += e.comment;
  }
  // Taken before any ZIP64 record is appended, so it covers the directory entries only.
  const auto directory_size = static_cast<std::uint32_t>(out.size() - image.directory_offset);
  const auto count = static_cast<std::uint16_t>(entries.size());
  std::uint32_t offset_field = static_cast<std::uint32_t>(image.directory_offset);
  if (options.zip64_end) {
    const std::uint64_t zip64_end = out.size();
    append_le32(out, 0x06064B50);
    // The record is 56 bytes long, and this count leaves out the 12 of the signature and of this
    // field itself.
    append_le64(out, 44);                                         // size of the rest
    append_le16(out, 45);
    append_le16(out, 45);
    append_le32(out, 0);
    append_le32(out, 0);
    append_le64(out, count);
    append_le64(out, count);
    append_le64(out, directory_size);
    append_le64(out, static_cast<std::uint64_t>(image.directory_offset));
    append_le32(out, 0x07064B50);                                 // locator
    append_le32(out, 0);
    append_le64(out, zip64_end);
    append_le32(out, 1);
    // All ones send a reader to the ZIP64 record for the offset; the count and the directory size
    // keep their real values in the end record.
    offset_field = 0xFFFFFFFFu;
  }
  // With ZIP64 on, this lies behind the ZIP64 record and its 20-byte locator.
  image.end_offset = static_cast<std::int64_t>(out.size());
  append_le32(out, 0x06054B50);
  append_le16(out, 0);
  append_le16(out, 0);
  append_le16(out, count);
  append_le16(out, count);
  append_le32(out, directory_size);
  // A given offset wins even over the ZIP64 marker, and changes this field only:
  // image.directory_offset still tells where the directory really is.
  append_le32(out, options.directory_offset.value_or(offset_field));
  append_le16(out, static_cast<std::uint16_t>(options.comment.size()));
  out += options.comment;
  return image;
}

}  // namespace vx::test
