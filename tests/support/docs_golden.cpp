/*
 * Scans the page once, line by line: the exact marker line arms the scan, the next fence opens the
 * block and the fence after that ends it.
 */
#include "tests/support/docs_golden.h"

#include <fstream>
#include <sstream>

namespace vx::test {

std::string golden_from_page(const std::string& page_path, const std::string& name) {
  std::ifstream in(page_path);
  std::string line;
  std::string bytes;
  bool marked = false;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line == "<!-- golden: " + name + " -->") {
      marked = true;
    } else if (marked && line.rfind("```", 0) == 0) {
      if (inside) break;
      inside = true;
    } else if (inside) {
      // Without a ':' npos + 1 wraps to 0, so the whole line is read as hex.
      std::istringstream hex(line.substr(line.find(':') + 1));
      unsigned value = 0;
      while (hex >> std::hex >> value) bytes.push_back(static_cast<char>(value));
    }
  }
  return bytes;
}

}  // namespace vx::test
