#pragma once
// Comparisons of names, extensions and batch lines without regard to letter case, as DOS
// compares them: only the letters a to z and A to Z are taken as equal to each other; every
// other byte must match exactly. No locale is consulted, so the result never depends on the
// terminal the program runs in.

#include <cstddef>
#include <string_view>

namespace vx::setup {

inline char upper_ascii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// True when `text` begins with `prefix` (an empty prefix begins every text).
inline bool begins_with_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (upper_ascii(text[i]) != upper_ascii(prefix[i])) return false;
  }
  return true;
}

// True when `a` and `b` have the same length and the same letters.
inline bool equal_nocase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && begins_with_nocase(a, b);
}

}  // namespace vx::setup
