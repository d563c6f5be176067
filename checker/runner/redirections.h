#pragma once
// Input and output redirections at the end of a command tail: "<" name (standard input),
// ">" name and ">>" name (standard output, created or appended), ">&" name and ">&>" name
// (standard error, created or appended). Blanks may stand between a symbol and its name; a
// name ends at one of ";,=+/\"[]|<> \t" or at the end.

#include <optional>
#include <string>

namespace vx::runner {

struct Redirections {
  std::optional<std::string> input;
  std::optional<std::string> output;   // a leading ">" marks appending
  std::optional<std::string> error;    // a leading ">" marks appending
};

// Entered when the tail holds "<" or ">": cuts the tail at the first of them (the clauses
// and everything after them never reach the child) and parses the clauses. 1 on success;
// 0 on a syntax error (an empty name, or a second clause for one handle).
int parse_redirections(std::string& tail, Redirections& redirections);

}  // namespace vx::runner
