/*
 * Turns a typed program name into a file to run and the way to run it. resolve_program has
 * parse_path analyse the name, then look_up judges the given extension or probes for one. A bare
 * name that misses goes through the same two steps for each PATH entry.
 */
#include "checker/runner/program_search.h"

#include <cctype>

#include "checker/runner/command_processor.h"
#include "checker/runner/program_path.h"
#include "platform/dos_env.h"
#include "platform/file_ops.h"

namespace vx::runner {

namespace {

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

int kind_of_extension(std::string_view extension) {
  return same_ignoring_case(extension, ".BAT") ? PROGRAM_BATCH : PROGRAM_FILE;
}

// The result for a name analysed by parse_path: by extension, or by trying the three.
int look_up(std::string& path, int flags, const PathPieces& pieces) {
  // A lone trailing dot counts as an extension too, so "FOO." is looked up as it stands and the
  // three are not tried.
  if (flags & PF_EXTENSION) return (flags & PF_FOUND) ? kind_of_extension(pieces.extension) : 0;
  return try_program_extensions(path);
}

}  // namespace

int file_exists(std::string_view path) {
  std::uint8_t attributes = 0;
  if (get_attributes(path, attributes) != DosError::ok) return 0;
  return (attributes & attr::directory) ? 0 : 1;
}

int try_program_extensions(std::string& path) {
  static constexpr const char* kExtensions[] = {".COM", ".EXE", ".BAT"};
  for (int i = 0; i < 3; ++i) {
    std::string candidate = path + kExtensions[i];
    if (file_exists(candidate)) {
      path = candidate;
      return i < 2 ? PROGRAM_FILE : PROGRAM_BATCH;
    }
  }
  return 0;
}

int resolve_program(std::string& path) {
  if (path.empty()) return command_processor_path().empty() ? PROGRAM_NO_SHELL : PROGRAM_SHELL;
  PathPieces pieces;
  int flags = parse_path(path, PathMode::program_search, pieces, path);
  if (flags < 0) return flags;
  if ((flags & PF_WILDCARDS) || !(flags & PF_NAME)) return PATH_BAD_NAME;
  int result = look_up(path, flags, pieces);
  // A drive or directory in the name confines the search to that place, so PATH is consulted only
  // for bare names.
  if (result != 0 || (flags & (PF_DRIVE | PF_DIRECTORY))) return result;

  std::optional<std::string> search = dos_getenv("PATH");
  if (!search) return 0;
  std::string_view list = *search;
  std::string original = path;
  while (!list.empty()) {
    std::size_t semicolon = list.find(';');
    std::string_view entry = list.substr(0, semicolon);
    // The last entry needs its own case: npos + 1 wraps to 0, which would hand back the whole list
    // and loop forever.
    list = semicolon == std::string_view::npos ? std::string_view() : list.substr(semicolon + 1);
    while (!entry.empty() && std::isspace(static_cast<unsigned char>(entry.front()))) entry.remove_prefix(1);
    if (entry.empty()) continue;
    std::string candidate(entry);
    char last = candidate.back();
    // "C:" gets no backslash, so "C:FOO" is sought in that drive's current directory, not its
    // root.
    if (last != '\\' && last != '/' && last != ':') candidate.push_back('\\');
    candidate += pieces.name + pieces.extension;
    if (candidate.size() > kPathBufferMax) continue;   // would not fit the path buffer
    PathPieces found;
    int f = parse_path(candidate, PathMode::program_search, found, candidate);
    // A negative result, such as a missing directory, costs only this entry; the search goes on.
    if (f <= 0 || !(f & PF_NAME)) continue;
    result = look_up(candidate, f, found);
    if (result != 0) {
      path = candidate;
      return result;
    }
  }
  // After a miss the caller holds the full path parse_path built, not the text it passed in.
  path = original;
  return 0;
}

}  // namespace vx::runner
