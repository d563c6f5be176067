#pragma once
// A small ZIP writer for tests: stored members, local headers, central directory and end
// record laid out as the format has them, with every field that a reader trusts open to
// being overridden or patched afterwards, so that tests can build broken and hostile archives.
// The CRC-32 here is computed bit by bit from the polynomial, independently of the checker.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vx::test {

struct ZipEntry {
  ZipEntry() = default;
  ZipEntry(std::string entry_name, std::string entry_data)
      : name(std::move(entry_name)), data(std::move(entry_data)) {}

  std::string name;
  std::string data;                      // stored uncompressed (method 0)
  std::string extra;                     // central extra field, as raw bytes
  std::string comment;                   // member comment
  std::optional<std::uint32_t> crc;      // crc-32 field; default: the CRC of data
  std::optional<std::uint32_t> size;     // uncompressed size field; default: data.size()
};

struct ZipOptions {
  std::string prefix;                    // bytes before the first local header
  std::string comment;                   // archive comment after the end record
  std::optional<std::uint32_t> directory_offset;   // end record's offset field override
  // Writes a ZIP64 end record and locator before the end record, whose offset field
  // becomes 0xFFFFFFFF; the ZIP64 record holds the real offset.
  bool zip64_end = false;
};

struct ZipImage {
  std::string bytes;
  std::vector<std::int64_t> header_offsets;   // central header of each entry
  std::int64_t directory_offset = 0;          // first central header
  std::int64_t end_offset = 0;                // end record signature
};

ZipImage build_zip(const std::vector<ZipEntry>& entries, const ZipOptions& options = {});

std::uint32_t reference_crc32(std::string_view data);   // ZIP's CRC-32, bit by bit

void put_le16(std::string& bytes, std::size_t at, std::uint16_t value);
void put_le32(std::string& bytes, std::size_t at, std::uint32_t value);
void append_le16(std::string& bytes, std::uint16_t value);
void append_le32(std::string& bytes, std::uint32_t value);
void append_le64(std::string& bytes, std::uint64_t value);

// A ZIP64 extended information extra field holding only the uncompressed size.
std::string zip64_size_extra(std::uint64_t size);

}  // namespace vx::test
