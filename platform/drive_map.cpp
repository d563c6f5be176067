// The drive map and the current drive and directories.
#include <unistd.h>

#include <cctype>
#include <cstring>

#include "platform/drive_state.h"
#include "platform/errno_map.h"
#include "platform/host_calls.h"

namespace vx {
namespace {

// Folds case first, so 'c' and 'C' both give 2. Anything but a letter gives -1, which callers must
// rule out before indexing the 26-entry arrays.
int drive_index(char drive) {
  unsigned char c = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(drive)));
  if (c < 'A' || c > 'Z') return -1;
  return c - 'A';
}

// Chooses the current drive: the one whose host directory holds the host working directory,
// the longest root winning; C: at its root otherwise.
void adopt_working_directory(DriveState& state) {
  // The fallback is set first, so either early return below leaves C: at its root. Every drive's
  // directory is cleared, since the old ones belonged to the former map.
  state.current = 'C';
  state.cwd.fill({});
  std::string cwd = host_working_directory();
  if (cwd.empty()) return;
  std::optional<std::string> dos = to_dos(cwd);
  if (!dos) return;
  state.current = (*dos)[0];
  // A drive root is exactly three characters, so it leaves an empty string here; "C:\srv\files"
  // leaves "srv\files".
  std::string rest = dos->substr(3);   // after "C:\"
  state.cwd[state.current - 'A'] = rest;
}

DriveState*& state_slot() {
  static DriveState* state = nullptr;
  return state;
}

}  // namespace

std::string host_working_directory() {
  std::string buffer(4096, '\0');
  while (true) {
    if (host().getcwd(buffer.data(), buffer.size()) != nullptr) {
      buffer.resize(std::strlen(buffer.c_str()));
      return buffer;
    }
    // Only ERANGE, a buffer too small, is worth another try. Doubling from 4096 bytes, the last
    // attempt is made with 2 MiB; after that, or on another error, the result is empty.
    if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
}

DriveMap DriveMap::from_environment(std::string* error) {
  const char* value = host().getenv("VEXTREL_DRIVES");
  DriveMap map;
  if (value == nullptr || *value == '\0') {
    map.map('C', "/");
    return map;
  }
  std::string message;
  if (!parse(value, map, message) && error != nullptr) *error = message;
  return map;
}

bool DriveMap::parse(std::string_view text, DriveMap& map, std::string& error) {
  // The caller's map is emptied at once and filled only at the end from `parsed`, so a bad entry
  // after good ones leaves no drive mapped.
  map = DriveMap();
  DriveMap parsed;
  std::array<std::string_view, 26> entry_of{};   // the entry that mapped each letter
  while (true) {
    const std::size_t end = text.find(';');
    const std::string_view entry = text.substr(0, end);
    if (!entry.empty()) {
      const std::size_t equals = entry.find('=');
      const std::string_view letter = entry.substr(0, equals);
      // The order of the tests matters: each index is checked before it is used. "C=" fails
      // because nothing follows the sign, and " C=/x" because its two-character letter part does
      // not end in a colon.
      const bool well_formed = equals != std::string_view::npos &&
                               (letter.size() == 1 || (letter.size() == 2 && letter[1] == ':')) &&
                               drive_index(letter[0]) >= 0 && equals + 1 < entry.size() &&
                               entry[equals + 1] == '/' && entry.back() != ' ' &&
                               entry.back() != '\t';
      if (!well_formed) {
        error = "VEXTREL_DRIVES: the entry \"" + std::string(entry) +
                "\" is not understood; each entry is " + std::string(kEntryForm) +
                ", entries separated by \";\"";
        return false;
      }
      const int index = drive_index(letter[0]);
      // A well-formed entry is never empty, so an empty view means the letter is still free.
      // "C=/a;c:=/b" fails here, both entries giving index 2.
      if (!entry_of[index].empty()) {
        error = "VEXTREL_DRIVES: drive " + std::string(1, static_cast<char>('A' + index)) +
                ": is mapped twice, by \"" + std::string(entry_of[index]) + "\" and \"" +
                std::string(entry) + "\"; each drive letter may be mapped once";
        return false;
      }
      entry_of[index] = entry;
      parsed.map(letter[0], std::string(entry.substr(equals + 1)));
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  map = parsed;
  return true;
}

DriveMap DriveMap::parse(std::string_view text) {
  DriveMap map;
  std::string error;
  (void)parse(text, map, error);
  return map;
}

std::optional<std::string> DriveMap::root(char drive) const {
  int index = drive_index(drive);
  if (index < 0 || roots_[index].empty()) return std::nullopt;
  return roots_[index];
}

void DriveMap::map(char drive, std::string host_directory) {
  int index = drive_index(drive);
  if (index < 0) return;
  // Trailing slashes carry no meaning; the host root stays "/".
  while (host_directory.size() > 1 && host_directory.back() == '/') host_directory.pop_back();
  // An empty directory unmaps the letter, because root() reads an empty string as not mapped.
  roots_[index] = std::move(host_directory);
}

DriveState& drive_state() {
  DriveState*& state = state_slot();
  if (state == nullptr) {
    state = new DriveState();   // lives for the whole process, like DOS's own tables
    // The slot must be filled before this point and the map before the next call:
    // adopt_working_directory() uses to_dos(), which comes back to drive_state() and searches its
    // map.
    state->map = DriveMap::from_environment(&state->map_error);
    adopt_working_directory(*state);
  }
  return *state;
}

void use_drive_map(const DriveMap& map) {
  DriveState& state = drive_state();
  state.map = map;
  // An error from the environment's map no longer applies once that map is replaced.
  state.map_error.clear();
  adopt_working_directory(state);
}

const DriveMap& drive_map() { return drive_state().map; }

char current_drive() { return drive_state().current; }

DosError set_current_drive(char drive) {
  DriveState& state = drive_state();
  int index = drive_index(drive);
  if (index < 0) return DosError::invalid_drive;
  std::optional<std::string> root = state.map.root(drive);
  if (!root) return DosError::invalid_drive;
  DosPath path;
  path.drive = static_cast<char>('A' + index);
  std::string& cwd = state.cwd[index];
  // Splits the stored directory into components: "PCB\UPLOAD" gives "PCB" and "UPLOAD", while an
  // empty string gives none and so means the root.
  for (std::size_t start = 0; start < cwd.size();) {
    std::size_t end = cwd.find('\\', start);
    if (end == std::string::npos) end = cwd.size();
    path.components.emplace_back(cwd.substr(start, end - start));
    start = end + 1;
  }
  std::string host_path;
  DosError error = resolve_host_path(path, Resolve::existing, host_path);
  // These two errors concern the drive itself, so falling back to its root would not help.
  if (error == DosError::not_ready || error == DosError::invalid_drive) return error;
  if (error != DosError::ok) {
    // The drive's current directory has gone; DOS falls back to the root.
    cwd.clear();
    host_path = *root;
  }
  // The host directory is changed first; if that fails, the former drive stays current.
  if (host().chdir(host_path.c_str()) != 0) return DosError::not_ready;
  state.current = path.drive;
  return DosError::ok;
}

DosError current_directory(char drive, std::string& directory) {
  DriveState& state = drive_state();
  if (drive == 0) drive = state.current;
  int index = drive_index(drive);
  if (index < 0 || !state.map.root(drive)) return DosError::invalid_drive;
  // Copied from the table without asking the host, so a directory removed meanwhile is still
  // reported.
  directory = state.cwd[index];
  return DosError::ok;
}

DosError change_directory(std::string_view dos_path) {
  DosPath path;
  if (DosError error = split_dos_path(dos_path, path); error != DosError::ok) return error;
  std::string host_path;
  DosError error = resolve_host_path(path, Resolve::existing, host_path);
  // A missing last component is a missing directory here, not a missing file.
  if (error == DosError::file_not_found) return DosError::path_not_found;
  if (error != DosError::ok) return error;
  struct stat st;
  // resolve_host_path() does not follow a link in the last component; stat() does, so a link to a
  // directory is accepted and a plain file refused.
  if (host().stat(host_path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return DosError::path_not_found;
  }
  DriveState& state = drive_state();
  // For another drive only the table changes, and set_current_drive() enters the directory later.
  // A failed chdir returns before the table is touched.
  if (path.drive == state.current && host().chdir(host_path.c_str()) != 0) {
    return dos_error_from_errno(errno, DosError::path_not_found);
  }
  std::string joined;
  // Keeps the components in the case the caller wrote, even where a host name of different case
  // was matched.
  for (const std::string& component : path.components) {
    if (!joined.empty()) joined += '\\';
    joined += component;
  }
  state.cwd[path.drive - 'A'] = std::move(joined);
  return DosError::ok;
}

}  // namespace vx
