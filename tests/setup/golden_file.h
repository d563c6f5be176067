#pragma once
// Golden files of the setup tests: read byte for byte, and a readable diff on mismatch.

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace vx::setup::testing {

inline std::string golden_path(const std::string& name) {
  return std::string(VX_SOURCE_DIR) + "/tests/setup/golden/" + name;
}

inline std::string read_host_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string read_golden(const std::string& name) { return read_host_file(golden_path(name)); }

// The bytes with CR and LF made visible, one line of text per line of the file.
inline std::string visible(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    if (c == '\r') {
      out += "<CR>";
    } else if (c == '\n') {
      out += "<LF>\n";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace vx::setup::testing
