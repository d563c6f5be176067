#pragma once
// The temporary drive C: of tests/support with helpers for files at its top, for the INI
// reader, writer and configuration tests. Bytes are read and written around the host layer on
// purpose: the bytes on disk are the oracle.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "tests/support/temp_drive.h"

namespace vx::test {

class IniFixture : public TempDrive {
 protected:
  // "C:\NAME" for a file at the top of the drive.
  static std::string dos(std::string_view name) { return "C:\\" + std::string(name); }
  std::filesystem::path host(std::string_view name) const { return host_path(dos(name)); }

  void write_bytes(std::string_view name, std::string_view bytes) const {
    write_file(dos(name), bytes);
  }
  // The file's bytes, or nullopt when there is no such file.
  std::optional<std::string> read_bytes(std::string_view name) const {
    std::ifstream in(host(name), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool exists(std::string_view name) const { return TempDrive::exists(dos(name)); }
  void make_read_only(std::string_view name) const {
    std::filesystem::permissions(host(name),
                                 std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
  }
};

// Lines joined with CR LF after each, as the writers put them on disk.
inline std::string crlf(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

// Both texts side by side in hex, from the first byte that differs, for golden comparisons.
inline std::string hex_difference(std::string_view expected, std::string_view actual) {
  std::size_t first = 0;
  while (first < expected.size() && first < actual.size() && expected[first] == actual[first]) {
    ++first;
  }
  std::ostringstream out;
  out << "first difference at byte " << first << " (expected " << expected.size()
      << " bytes, got " << actual.size() << ")\n";
  const std::size_t start = first - first % 16;
  const std::string_view sides[] = {expected, actual};
  for (int s = 0; s < 2; ++s) {
    const std::string_view side = sides[s];
    out << (s == 0 ? "expected:" : "actual:  ");
    for (std::size_t i = start; i < side.size() && i < start + 32; ++i) {
      char hex[4];
      std::snprintf(hex, sizeof hex, " %02x", static_cast<unsigned char>(side[i]));
      out << hex;
    }
    out << "\n";
  }
  return out.str();
}

}  // namespace vx::test
