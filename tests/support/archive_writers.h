#pragma once
// Test archive writers for the formats that the external dearchivers take: LZH with the
// stored method "-lh0-" and RAR 4 with the stored method 0x30. They write the bytes
// themselves, without any archiver, so that tests can make ordinary archives as well as
// broken and hostile ones (names with "..", absolute names, link members, wrong CRCs).
// Every field that an extractor checks can be overridden; by default each is correct.
// Names are written exactly as given: "\" is the separator the DOS tools use.
//
// Layouts: docs/dearchivers.md, "Test archives".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vx::test {

// The CRC-16 of LZH archives (reflected polynomial 0xA001, start value 0), bit by bit.
std::uint16_t reference_crc16(std::string_view data);

// Fixed DOS time stamp of every written member: 2026-12-22 12:00:00.
inline constexpr std::uint32_t kArchiveDosTime =
    (static_cast<std::uint32_t>(((2026 - 1980) << 9) | (12 << 5) | 22) << 16) | (12u << 11);

struct LzhMember {
  LzhMember() = default;
  LzhMember(std::string member_name, std::string member_data, int header_level = 0)
      : name(std::move(member_name)), data(std::move(member_data)), level(header_level) {}

  std::string name;                       // as stored, "\" or "/" as separator
  std::string data;                       // stored as it is
  std::string method = "-lh0-";           // five characters; "-lhd-" for a directory or link
  int level = 0;                          // header level 0 or 1
  char os = 'M';                          // level 1: the OS id ('M' MS-DOS, 'U' Unix)
  // Level 1 only: a Unix permission extension (type 0x50) with this mode, e.g. 0120777
  // for a symbolic link (whose name is then "link|target", as the Unix tools store it).
  std::optional<std::uint16_t> unix_mode;
  std::optional<std::uint16_t> crc;       // data CRC-16 field; default: CRC-16 of data
  std::optional<std::uint8_t> checksum;   // header byte-sum field; default: the real sum
};

// An archive of the members in order, ended by the zero byte of an empty header.
std::string build_lzh(const std::vector<LzhMember>& members);

struct RarMember {
  RarMember() = default;
  RarMember(std::string member_name, std::string member_data)
      : name(std::move(member_name)), data(std::move(member_data)) {}

  std::string name;                       // as stored; the DOS tools use "\"
  std::string data;                       // stored as it is (method 0x30)
  std::uint8_t host_os = 0;               // 0 MS-DOS, 3 Unix
  std::uint32_t attributes = 0x20;        // DOS attributes, or a Unix mode when host_os is 3
  bool directory = false;                 // a directory entry (dictionary bits all set)
  std::uint16_t extra_flags = 0;          // further header flags, e.g. 0x0004 encrypted
  std::optional<std::uint32_t> crc;       // data CRC-32 field; default: CRC-32 of data
  std::optional<std::uint16_t> header_crc;   // default: low 16 bits of the header's CRC-32
};

struct RarImage {
  std::string bytes;
  std::vector<std::size_t> header_offsets;   // file header of each member
  std::vector<std::size_t> data_offsets;     // first data byte of each member
};

// Marker block, archive header, one file header and its data per member, end block.
RarImage build_rar(const std::vector<RarMember>& members);

}  // namespace vx::test
