#pragma once
// The DOS version that the stand-in reports (get-version, 30h). It decides, for instance,
// whether create-unique-file exists (3.0 and later). Default 6.22; tests set others.

#include <cstdint>

namespace vx::dos {

struct DosVersion {
  std::uint8_t major = 6;
  std::uint8_t minor = 22;
  bool operator==(const DosVersion&) const = default;
  // As DOS numbers releases: 3.30 is major 3, minor 30, and compares below 3.31.
  bool at_least(std::uint8_t want_major, std::uint8_t want_minor) const {
    return major > want_major || (major == want_major && minor >= want_minor);
  }
};

DosVersion dos_version();
void set_dos_version(DosVersion version);

}  // namespace vx::dos
