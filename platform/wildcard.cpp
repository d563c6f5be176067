// DOS wildcards on host names of any length.
//
// A pattern with a dot matches field by field: the part before its last dot against the part
// of the name before the name's last dot, the part after against the extension (empty for a
// name without a dot). So "*.*" and "README.*" match "README", and "*." matches only names
// without a dot, as under DOS. A pattern without a dot matches the whole name. "*" matches
// any run of characters; "?" one character, or none at the end of a field ("FILE????.TXT"
// matches "FILE.TXT"). Letters compare without regard to case.
#include <cctype>
#include <string_view>

#include "platform/dir_search.h"

namespace vx {
namespace {

bool same_letter(char a, char b) {
  return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
}

bool match_field(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || same_letter(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  // What is left of the pattern may match nothing only if it is all "*" and "?".
  for (; p < pattern.size(); ++p) {
    if (pattern[p] != '*' && pattern[p] != '?') return false;
  }
  return true;
}

}  // namespace

bool wildcard_match(std::string_view pattern, std::string_view name) {
  if (pattern == "*" || pattern == "*.*") return true;
  std::size_t pattern_dot = pattern.rfind('.');
  if (pattern_dot == std::string_view::npos) return match_field(pattern, name);
  std::size_t name_dot = name.rfind('.');
  std::string_view name_base = name_dot == std::string_view::npos ? name : name.substr(0, name_dot);
  std::string_view name_ext =
      name_dot == std::string_view::npos ? std::string_view() : name.substr(name_dot + 1);
  return match_field(pattern.substr(0, pattern_dot), name_base) &&
         match_field(pattern.substr(pattern_dot + 1), name_ext);
}

}  // namespace vx
