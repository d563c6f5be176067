#pragma once
// Fixture of the scan tests: C: mapped to a temporary directory (TempDrive), with names
// relative to its root ("in/SUB/A.TXT") turned into DOS and host paths.

#include <string>
#include <string_view>

#include "tests/support/temp_drive.h"

namespace vx::test {

class ScanTest : public TempDrive {
 public:
  std::string dos(std::string_view name) const {
    std::string path = "C:\\" + std::string(name);
    for (char& c : path) c = (c == '/') ? '\\' : c;
    return path;
  }
  std::string host(std::string_view name) const { return host_path(dos(name)); }
  void write(std::string_view name, std::string_view bytes) const {
    write_file(dos(name), bytes);
  }
  std::string read(std::string_view name) const { return read_file(dos(name)); }
};

}  // namespace vx::test
