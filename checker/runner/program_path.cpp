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

int analyse(std::string_view text, PathMode mode, PathPieces& pieces) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::string_view rest = text.substr(i);
  int flags = 0;
  char drive = current_drive();
  if (rest.size() >= 2 && rest[1] == ':') {
    drive = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
    if (drive < 'A' || drive > 'Z') return PATH_BAD_DRIVE;
    flags |= PF_DRIVE;
    rest.remove_prefix(2);
  }
  pieces.drive = std::string(1, drive) + ":";

  std::string current;
  DosError e = dos::with_critical_check(drive, [&] { return current_directory(drive, current); });
  if (e != DosError::ok) return PATH_NO_CURRENT_DIRECTORY;
  pieces.directory = current.empty() ? "\\" : "\\" + current + "\\";

  std::size_t last_sep = rest.find_last_of("\\/");
  std::string directory_part;
  if (last_sep != std::string_view::npos) {
    directory_part = std::string(rest.substr(0, last_sep + 1));
    if (directory_part.size() > kDirectoryMax) return PATH_TOO_LONG;
    flags |= PF_DIRECTORY;
    rest.remove_prefix(last_sep + 1);
  }

  // A last component of dots is a directory too: ".", "..", and each further dot one more
  // parent.
  if (!rest.empty() && rest[0] == '.') {
    std::size_t dots = rest.find_first_not_of('.');
    std::size_t count = dots == std::string_view::npos ? rest.size() : dots;
    if (count >= 2 || dots == std::string_view::npos) {
      if (dots != std::string_view::npos) return PATH_BAD_NAME;
      if (count == 1) {
        directory_part += ".\\";
      } else {
        directory_part += "..\\";
        for (std::size_t d = 2; d < count; ++d) directory_part += "..\\";
      }
      if (directory_part.size() > kDirectoryMax) return PATH_TOO_LONG;
      flags |= PF_DIRECTORY;
      rest = {};
    }
  }

  std::size_t p = 0;
  while (p < rest.size() && rest[p] != '.') {
    if (pieces.name.size() < 8) {
      pieces.name.push_back(rest[p]);
      flags |= PF_NAME;
      if (is_wildcard(rest[p])) flags |= PF_WILDCARDS;
    }
    ++p;
  }
  if (p < rest.size()) {   // the dot
    pieces.extension = ".";
    flags |= PF_EXTENSION;
    for (std::size_t q = p + 1; q < rest.size() && pieces.extension.size() < 4; ++q) {
      if (rest[q] == '.') break;
      pieces.extension.push_back(rest[q]);
      if (is_wildcard(rest[q])) flags |= PF_WILDCARDS;
    }
  }

  if (flags & PF_DIRECTORY) {
    // Made absolute against the drive's current directory, and it must exist.
    std::string relative = pieces.drive + directory_part;
    if (relative.size() > 3 && (relative.back() == '\\' || relative.back() == '/')) {
      relative.pop_back();
    }
    std::string absolute;
    if (dos_full_path(relative, absolute) != DosError::ok) return PATH_BAD_DIRECTORY;
    if (absolute.size() > 3) {
      std::uint8_t attributes = 0;
      DosError a = dos::with_critical_check(drive, [&] { return get_attributes(absolute, attributes); });
      if (a != DosError::ok || !(attributes & attr::directory)) return PATH_BAD_DIRECTORY;
    } else {
      std::string host;
      if (dos::with_critical_check(drive, [&] { return to_host(absolute, Resolve::existing, host); }) !=
          DosError::ok) {
        return PATH_BAD_DIRECTORY;
      }
    }
    pieces.directory = directory_piece(absolute);
    if (pieces.directory.size() > kDirectoryMax) return PATH_TOO_LONG;
  }

  if (flags & PF_WILDCARDS) return flags;
  if (!pieces.name.empty() || !pieces.extension.empty()) {
    DirSearch search;
    FindEntry entry;
    std::string pattern = pieces.drive + pieces.directory + pieces.name + pieces.extension;
    DosError f = dos::with_critical_check(drive, [&] {
      return search.first(pattern, attr::hidden | attr::system | attr::directory, entry);
    });
    if (f == DosError::ok) {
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
    }
    return flags;
  }
  if (pieces.directory == "\\") return flags | PF_ATTR_DIRECTORY;
  std::uint8_t attributes = 0;
  std::string dir = pieces.drive + pieces.directory.substr(0, pieces.directory.size() - 1);
  if (dos::with_critical_check(drive, [&] { return get_attributes(dir, attributes); }) !=
      DosError::ok) {
    return PATH_BAD_DIRECTORY;
  }
  return (flags & 0xFF) | ((attributes & 0x7F) << 8);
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
