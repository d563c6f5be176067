#pragma once
// Golden bytes kept in the docs: a page shows a worked example as a fenced block of hex
// lines ("0000: 50 4b 03 04 ...") right after a marker line "<!-- golden: NAME -->". Tests
// read the expected bytes from the page itself, so the page and the tests cannot drift apart.

#include <string>

namespace vx::test {

// The bytes of the block marked NAME in the page at `page_path` (a host path); empty when the
// page or the marker is missing. Each hex line is read after its first ':'.
std::string golden_from_page(const std::string& page_path, const std::string& name);

}  // namespace vx::test
