/*
 * Cuts the redirection clauses off a command tail and records their file names, one clause per
 * turn of the loop. The tail is shortened before the clauses are checked, so it stays cut even
 * when 0 is returned.
 */
#include "checker/runner/redirections.h"

#include <cstring>

namespace vx::runner {

namespace {
// strchr also matches the terminating zero, so a NUL character ends a name too.
bool ends_name(char c) { return std::strchr(";,=+/\"[]|<> \t", c) != nullptr; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

int parse_redirections(std::string& tail, Redirections& redirections) {
  redirections = Redirections{};
  std::size_t at = tail.find_first_of("<>");
  if (at == std::string::npos) return 1;
  std::string clauses = tail.substr(at);
  tail.resize(at);
  std::size_t p = 0;
  for (;;) {
    std::optional<std::string>* target = nullptr;
    bool append = false;
    // Longer operators are tested before their prefixes, or ">>LOG" would be taken as ">" with no
    // name. Appending is kept as a leading ">", here ">LOG".
    if (clauses[p] == '<') {
      target = &redirections.input;
      p += 1;
    } else if (clauses.compare(p, 3, ">&>") == 0) {
      target = &redirections.error;
      append = true;
      p += 3;
    } else if (clauses.compare(p, 2, ">&") == 0) {
      target = &redirections.error;
      p += 2;
    } else if (clauses.compare(p, 2, ">>") == 0) {
      target = &redirections.output;
      append = true;
      p += 2;
    } else {
      target = &redirections.output;
      p += 1;
    }
    while (p < clauses.size() && is_blank(clauses[p])) ++p;
    std::size_t start = p;
    while (p < clauses.size() && !ends_name(clauses[p])) ++p;
    // A missing name or a second clause for the same stream, as in ">A >B", discards all the
    // redirections.
    if (p == start || target->has_value()) {
      redirections = Redirections{};
      return 0;
    }
    *target = (append ? ">" : "") + clauses.substr(start, p - start);
    while (p < clauses.size() && is_blank(clauses[p])) ++p;
    if (p >= clauses.size() || (clauses[p] != '<' && clauses[p] != '>')) return 1;
  }
}

}  // namespace vx::runner
