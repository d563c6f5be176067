#include "checker/runner/program_path.h"

#include <cctype>

#include "platform/dir_search.h"
#include "platform/dos/critical_error.h"
#include "platform/dos/dos_machine.h"
#include "platform/dos/interrupt_vectors.h"
#include "platform/drive_map.h"
#include "platform/file_ops.h"

namespace vx::runner {

namespace {

// The runner's critical-error handler while a name is analysed: it notes the error and lets
// the call fail, so a drive without a disk never prompts. The vector names it too, as a
// program that hooks interrupt 24h would leave it.
class QuietCriticalErrors {
 public:
  QuietCriticalErrors()
      : scope_([this](const dos::CriticalErrorInfo&) {
          noted_ = true;
          return dos::CriticalAction::fail;
        }) {
    dos::RealMemory& m = dos::machine().memory();
    saved_vector_ = dos::get_vector(m, dos::kVectorCriticalError);
    dos::set_vector(m, dos::kVectorCriticalError, dos::FarPtr{0x0470, dos::machine().psp()});
  }
  ~QuietCriticalErrors() {
    dos::set_vector(dos::machine().memory(), dos::kVectorCriticalError, saved_vector_);
  }
  QuietCriticalErrors(const QuietCriticalErrors&) = delete;
  QuietCriticalErrors& operator=(const QuietCriticalErrors&) = delete;
  bool noted() const { return noted_; }

 private:
  bool noted_ = false;
  dos::FarPtr saved_vector_;
  dos::CriticalErrorScope scope_;
};

bool is_wildcard(char c) { return c == '?' || c == '*'; }

// The directory piece of an absolute DOS directory path: "C:\PCB" -> "\PCB\", "C:\" -> "\".
std::string directory_piece(std::string_view absolute) {
  std::string_view rest = absolute.substr(2);
  std::string piece(rest);
  if (piece.empty() || piece.back() != '\\') piece.push_back('\\');
  return piece;
}

// What the analysis of a name has found so far. The phases below take it in the order DOS
// does; each returns 0 to go on, or the negative result that ends the analysis.
struct Analysis {
  std::string_view rest;        // the text not yet taken
  char drive = 0;
  int flags = 0;
  std::string directory_part;   // as written, with the dots of a last component
};

// Leading blanks and tabs skipped, then a character followed by ":" is the drive, upper-cased;
// without one the current drive.
int take_drive(std::string_view text, Analysis& a, PathPieces& pieces) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  a.rest = text.substr(i);
  a.drive = current_drive();
  if (a.rest.size() >= 2 && a.rest[1] == ':') {
    a.drive = static_cast<char>(std::toupper(static_cast<unsigned char>(a.rest[0])));
    if (a.drive < 'A' || a.drive > 'Z') return PATH_BAD_DRIVE;
    a.flags |= PF_DRIVE;
    a.rest.remove_prefix(2);
  }
  pieces.drive = std::string(1, a.drive) + ":";
  return 0;
}

// The directory piece starts as the drive's current directory.
int take_current_directory(const Analysis& a, PathPieces& pieces) {
  std::string current;
  const DosError e =
      dos::with_critical_check(a.drive, [&] { return current_directory(a.drive, current); });
  if (e != DosError::ok) return PATH_NO_CURRENT_DIRECTORY;
  pieces.directory = current.empty() ? "\\" : "\\" + current + "\\";
  return 0;
}

// Everything up to the last separator is the directory part; a last component of dots is a
// directory too: ".", "..", and each further dot one more parent.
int take_directory_part(Analysis& a) {
  std::size_t last_sep = a.rest.find_last_of("\\/");
  if (last_sep != std::string_view::npos) {
    a.directory_part = std::string(a.rest.substr(0, last_sep + 1));
    if (a.directory_part.size() > kDirectoryMax) return PATH_TOO_LONG;
    a.flags |= PF_DIRECTORY;
    a.rest.remove_prefix(last_sep + 1);
  }
  if (a.rest.empty() || a.rest[0] != '.') return 0;
  std::size_t dots = a.rest.find_first_not_of('.');
  std::size_t count = dots == std::string_view::npos ? a.rest.size() : dots;
  if (count < 2 && dots != std::string_view::npos) return 0;   // a name that begins with a dot
  if (dots != std::string_view::npos) return PATH_BAD_NAME;
  if (count == 1) {
    a.directory_part += ".\\";
  } else {
    a.directory_part += "..\\";
    for (std::size_t d = 2; d < count; ++d) a.directory_part += "..\\";
  }
  if (a.directory_part.size() > kDirectoryMax) return PATH_TOO_LONG;
  a.flags |= PF_DIRECTORY;
  a.rest = {};
  return 0;
}

// The base name up to the first dot, of which 8 characters are taken and the rest skipped;
// after the dot, the dot and at most 3 more characters are the extension.
void take_name_and_extension(Analysis& a, PathPieces& pieces) {
  const std::string_view rest = a.rest;
  std::size_t p = 0;
  while (p < rest.size() && rest[p] != '.') {
    if (pieces.name.size() < 8) {
      pieces.name.push_back(rest[p]);
      a.flags |= PF_NAME;
      if (is_wildcard(rest[p])) a.flags |= PF_WILDCARDS;
    }
    ++p;
  }
  if (p < rest.size()) {   // the dot
    pieces.extension = ".";
    a.flags |= PF_EXTENSION;
    for (std::size_t q = p + 1; q < rest.size() && pieces.extension.size() < 4; ++q) {
      if (rest[q] == '.') break;
      pieces.extension.push_back(rest[q]);
      if (is_wildcard(rest[q])) a.flags |= PF_WILDCARDS;
    }
  }
}

// The directory part made absolute against the drive's current directory; it must exist.
int resolve_directory(const Analysis& a, PathPieces& pieces) {
  std::string relative = pieces.drive + a.directory_part;
  if (relative.size() > 3 && (relative.back() == '\\' || relative.back() == '/')) {
    relative.pop_back();
  }
  std::string absolute;
  if (dos_full_path(relative, absolute) != DosError::ok) return PATH_BAD_DIRECTORY;
  if (absolute.size() > 3) {
    std::uint8_t attributes = 0;
    const DosError e =
        dos::with_critical_check(a.drive, [&] { return get_attributes(absolute, attributes); });
    if (e != DosError::ok || !(attributes & attr::directory)) return PATH_BAD_DIRECTORY;
  } else {
    std::string host;
    const DosError e = dos::with_critical_check(
        a.drive, [&] { return to_host(absolute, Resolve::existing, host); });
    if (e != DosError::ok) return PATH_BAD_DIRECTORY;
  }
  pieces.directory = directory_piece(absolute);
  if (pieces.directory.size() > kDirectoryMax) return PATH_TOO_LONG;
  return 0;
}

// The name (or extension) looked up in its directory: a file is found with its attributes; a
// directory is ignored in the program search and becomes the directory piece in the directory
// search. The flags, or a negative result.
int look_up_name(const Analysis& a, PathMode mode, PathPieces& pieces) {
  int flags = a.flags;
  DirSearch search;
  FindEntry entry;
  std::string pattern = pieces.drive + pieces.directory + pieces.name + pieces.extension;
  DosError f = dos::with_critical_check(a.drive, [&] {
    return search.first(pattern, attr::hidden | attr::system | attr::directory, entry);
  });
  if (f != DosError::ok) return flags;
  int attributes = (entry.attributes & 0x7F) << 8;
  if (!(entry.attributes & attr::directory)) {
    flags |= PF_FOUND | attributes;
  } else if (mode == PathMode::directory_search) {
    std::string joined = pieces.directory + pieces.name + pieces.extension + "\\";
    if (joined.size() > kDirectoryMax) return PATH_TOO_LONG;
    pieces.directory = joined;
    pieces.name.clear();
    pieces.extension.clear();
    flags = attributes | PF_DIRECTORY | (flags & PF_DRIVE);
  }
  return flags;
}

// Without a name or an extension the path names a directory: the root has the directory bit,
// any other directory its attributes as DOS reads them.
int look_up_directory(const Analysis& a, const PathPieces& pieces) {
  if (pieces.directory == "\\") return a.flags | PF_ATTR_DIRECTORY;
  std::uint8_t attributes = 0;
  std::string dir = pieces.drive + pieces.directory.substr(0, pieces.directory.size() - 1);
  if (dos::with_critical_check(a.drive, [&] { return get_attributes(dir, attributes); }) !=
      DosError::ok) {
    return PATH_BAD_DIRECTORY;
  }
  return (a.flags & 0xFF) | ((attributes & 0x7F) << 8);
}

int analyse(std::string_view text, PathMode mode, PathPieces& pieces) {
  Analysis a;
  if (const int e = take_drive(text, a, pieces)) return e;
  if (const int e = take_current_directory(a, pieces)) return e;
  if (const int e = take_directory_part(a)) return e;
  take_name_and_extension(a, pieces);
  if (a.flags & PF_DIRECTORY) {
    if (const int e = resolve_directory(a, pieces)) return e;
  }
  if (a.flags & PF_WILDCARDS) return a.flags;
  if (!pieces.name.empty() || !pieces.extension.empty()) return look_up_name(a, mode, pieces);
  return look_up_directory(a, pieces);
}

}  // namespace

int parse_path(std::string_view text, PathMode mode, PathPieces& pieces, std::string& full) {
  std::string copy(text);
  pieces = PathPieces{};
  int flags;
  {
    QuietCriticalErrors quiet;
    flags = analyse(copy, mode, pieces);
    if (quiet.noted()) flags = PATH_CRITICAL_ERROR;
  }
  if (flags < 0) {
    full.clear();
    return flags;
  }
  full = pieces.drive + pieces.directory + pieces.name + pieces.extension;
  return flags;
}

}  // namespace vx::runner
