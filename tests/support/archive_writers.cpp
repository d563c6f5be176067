// The test LZH and RAR writers.

#include "tests/support/archive_writers.h"

#include "tests/support/zip_builder.h"

namespace vx::test {

std::uint16_t reference_crc16(std::string_view data) {
  std::uint16_t crc = 0;
  for (unsigned char c : data) {
    crc ^= c;
    for (int b = 0; b < 8; ++b) {
      crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001u)
                      : static_cast<std::uint16_t>(crc >> 1);
    }
  }
  return crc;
}

namespace {

void append_byte(std::string& bytes, unsigned value) {
  bytes.push_back(static_cast<char>(value & 0xFF));
}

// One LZH member: the base header (level 0 or 1), the level-1 extensions, then the data.
std::string lzh_member(const LzhMember& m) {
  std::string ext;                        // level 1: the extension headers after the base
  if (m.level == 1 && m.unix_mode) {
    append_byte(ext, 0x50);
    append_le16(ext, *m.unix_mode);
  }
  std::string h;
  append_byte(h, 0);                      // header size, set below
  append_byte(h, 0);                      // byte-sum, set below
  h += m.method;
  // Level 1 counts the extension headers in the "skip size" field with the data.
  const std::size_t ext_total = ext.empty() ? 0 : ext.size() + 2;
  append_le32(h, static_cast<std::uint32_t>(m.data.size() + ext_total));
  append_le32(h, static_cast<std::uint32_t>(m.data.size()));
  append_le32(h, kArchiveDosTime);
  append_byte(h, 0x20);                   // level 0: DOS attributes; level 1: fixed 0x20
  append_byte(h, static_cast<unsigned>(m.level));
  append_byte(h, static_cast<unsigned>(m.name.size()));
  h += m.name;
  append_le16(h, m.crc.value_or(reference_crc16(m.data)));
  if (m.level == 1) {
    h.push_back(m.os);
    append_le16(h, static_cast<std::uint16_t>(ext.empty() ? 0 : ext.size() + 2));
  }
  h[0] = static_cast<char>(h.size() - 2);
  unsigned sum = 0;
  for (std::size_t i = 2; i < h.size(); ++i) sum += static_cast<unsigned char>(h[i]);
  h[1] = static_cast<char>(m.checksum.value_or(static_cast<std::uint8_t>(sum & 0xFF)));
  if (!ext.empty()) {
    h += ext;
    append_le16(h, 0);                    // no further extension
  }
  return h + m.data;
}

// A RAR 4 block header's CRC: the low 16 bits of the CRC-32 of the header after the field.
std::uint16_t rar_header_crc(std::string_view header) {
  return static_cast<std::uint16_t>(reference_crc32(header.substr(2)) & 0xFFFF);
}

}  // namespace

std::string build_lzh(const std::vector<LzhMember>& members) {
  std::string out;
  for (const LzhMember& m : members) out += lzh_member(m);
  out.push_back('\0');
  return out;
}

RarImage build_rar(const std::vector<RarMember>& members) {
  RarImage image;
  std::string& out = image.bytes;
  out = std::string("Rar!\x1A\x07\x00", 7);       // marker block

  std::string main;
  append_le16(main, 0);
  append_byte(main, 0x73);                          // archive header
  append_le16(main, 0);                             // flags
  append_le16(main, 13);                            // header size
  append_le16(main, 0);                             // reserved
  append_le32(main, 0);                             // reserved
  put_le16(main, 0, rar_header_crc(main));
  out += main;

  for (const RarMember& m : members) {
    std::string h;
    append_le16(h, 0);
    append_byte(h, 0x74);                           // file header
    // 0x8000: a data area follows; 0x00E0: the dictionary bits that mark a directory.
    append_le16(h, static_cast<std::uint16_t>(0x8000 | (m.directory ? 0x00E0 : 0) | m.extra_flags));
    append_le16(h, static_cast<std::uint16_t>(32 + m.name.size()));
    append_le32(h, static_cast<std::uint32_t>(m.data.size()));   // packed size
    append_le32(h, static_cast<std::uint32_t>(m.data.size()));   // unpacked size
    append_byte(h, m.host_os);
    append_le32(h, m.crc.value_or(reference_crc32(m.data)));
    append_le32(h, kArchiveDosTime);
    append_byte(h, 20);                             // version needed: 2.0
    append_byte(h, 0x30);                           // stored
    append_le16(h, static_cast<std::uint16_t>(m.name.size()));
    append_le32(h, m.attributes);
    h += m.name;
    put_le16(h, 0, m.header_crc.value_or(rar_header_crc(h)));
    image.header_offsets.push_back(out.size());
    out += h;
    image.data_offsets.push_back(out.size());
    out += m.data;
  }

  std::string end;
  append_le16(end, 0);
  append_byte(end, 0x7B);                           // end of archive
  append_le16(end, 0x4000);
  append_le16(end, 7);
  put_le16(end, 0, rar_header_crc(end));
  out += end;
  return image;
}

}  // namespace vx::test
