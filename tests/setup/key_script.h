#pragma once
// Key scripts for the memory console: the raw DOS key bytes of a list of setup key codes
// (an extended key becomes 0 and its scan code).

#include <initializer_list>
#include <string>
#include <string_view>

#include "setup/keys.h"

namespace vx::setup::testing {

inline std::string keys(std::initializer_list<int> codes) {
  std::string out;
  for (int k : codes) {
    if (k >= kExtended) {
      out.push_back('\0');
      out.push_back(static_cast<char>(k - kExtended));
    } else {
      out.push_back(static_cast<char>(k));
    }
  }
  return out;
}

// Typed text followed by more keys.
inline std::string typed(std::string_view text) { return std::string(text); }

}  // namespace vx::setup::testing
