// DOS paths: the absolute form and the host path behind it and back.
#include <cctype>
#include <cerrno>

#include "platform/drive_state.h"
#include "platform/errno_map.h"
#include "platform/host_calls.h"

namespace vx {
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Appends the components of `text` to `out`, folding "." and "..". Returns false when ".."
// would climb above the root.
bool append_components(std::string_view text, std::vector<std::string>& out) {
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_separator(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && !is_separator(text[i])) ++i;
    std::string_view component = text.substr(start, i - start);
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      if (out.empty()) return false;
      out.pop_back();
      continue;
    }
    out.emplace_back(component);
  }
  return true;
}

// The smallest name in byte order among the entries of `directory` that equal `name` without
// regard to case; empty when there is none. Byte order keeps the choice stable while other
// entries come and go.
std::string find_case_variant(const std::string& directory, std::string_view name) {
  DIR* dir = host().opendir(directory.empty() ? "/" : directory.c_str());
  if (dir == nullptr) return {};
  std::string best;
  while (struct dirent* entry = host().readdir(dir)) {
    std::string_view candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    if (!same_name_ignoring_case(candidate, name)) continue;
    if (best.empty() || candidate < std::string_view(best)) best = candidate;
  }
  host().closedir(dir);
  return best;
}

}  // namespace

bool same_name_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) !=
        std::toupper(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::string host_root_prefix(const std::string& root) { return root == "/" ? std::string() : root; }

std::string DosPath::text() const {
  std::string out{drive, ':', '\\'};
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (i > 0) out += '\\';
    out += components[i];
  }
  return out;
}

DosError split_dos_path(std::string_view dos_path, DosPath& out) {
  if (dos_path.empty() || dos_path.find('\0') != std::string_view::npos) {
    return DosError::path_not_found;
  }
  DriveState& state = drive_state();
  char drive = state.current;
  if (dos_path.size() >= 2 && dos_path[1] == ':') {
    unsigned char letter = static_cast<unsigned char>(dos_path[0]);
    if (!std::isalpha(letter)) return DosError::invalid_drive;
    drive = static_cast<char>(std::toupper(letter));
    dos_path.remove_prefix(2);
  }
  if (!state.map.root(drive)) return DosError::invalid_drive;
  out.drive = drive;
  out.components.clear();
  if (dos_path.empty() || !is_separator(dos_path.front())) {
    if (!append_components(state.cwd[drive - 'A'], out.components)) {
      return DosError::path_not_found;
    }
  }
  if (!append_components(dos_path, out.components)) return DosError::path_not_found;
  return DosError::ok;
}

DosError dos_full_path(std::string_view dos_path, std::string& full) {
  DosPath path;
  if (DosError error = split_dos_path(dos_path, path); error != DosError::ok) return error;
  full = path.text();
  return DosError::ok;
}

DosError resolve_host_path(const DosPath& path, Resolve mode, std::string& host_path,
                           struct stat* entry, bool* found_entry) {
  if (found_entry != nullptr) *found_entry = false;
  std::optional<std::string> root = drive_state().map.root(path.drive);
  if (!root) return DosError::invalid_drive;
  struct stat st;
  // Most paths name existing entries in their exact case. Then one lookup of the whole path
  // gives what the walk below would give: the host could only find it through the exact
  // names, each directory on the way being one (a link to one included), the last entry
  // taken as it is. Anything else takes the walk, with its case variants and its errors.
  if (!path.components.empty()) {
    std::string exact = host_root_prefix(*root);
    for (const std::string& component : path.components) {
      exact += '/';
      exact += component;
    }
    if (host().lstat(exact.c_str(), &st) == 0) {
      host_path = std::move(exact);
      if (entry != nullptr) *entry = st;
      if (found_entry != nullptr) *found_entry = true;
      return DosError::ok;
    }
  }
  if (host().stat(root->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return DosError::not_ready;

  std::string current = host_root_prefix(*root);
  for (std::size_t i = 0; i < path.components.size(); ++i) {
    const std::string& component = path.components[i];
    bool last = i + 1 == path.components.size();
    std::string candidate = current + "/" + component;
    // The last component may be a link, which is an entry of its own; a directory on the way
    // must be one that can be entered.
    int found = last ? host().lstat(candidate.c_str(), &st) : host().stat(candidate.c_str(), &st);
    if (found != 0) {
      int error_number = errno;
      if (error_number != ENOENT) {
        return dos_error_from_errno(error_number, DosError::path_not_found);
      }
      std::string variant = find_case_variant(current, component);
      if (!variant.empty()) {
        candidate = current + "/" + variant;
        found = last ? host().lstat(candidate.c_str(), &st) : host().stat(candidate.c_str(), &st);
      }
      if (found != 0) {
        if (!last) return DosError::path_not_found;
        if (mode == Resolve::existing) return DosError::file_not_found;
        candidate = current + "/" + component;   // a new name keeps the case as written
      }
    }
    if (!last && !S_ISDIR(st.st_mode)) return DosError::path_not_found;
    if (last && found == 0) {
      if (entry != nullptr) *entry = st;
      if (found_entry != nullptr) *found_entry = true;
    }
    current = std::move(candidate);
  }
  host_path = current.empty() ? std::string("/") : std::move(current);
  return DosError::ok;
}

DosError to_host(std::string_view dos_path, Resolve mode, std::string& host_path) {
  DosPath path;
  if (DosError error = split_dos_path(dos_path, path); error != DosError::ok) return error;
  return resolve_host_path(path, mode, host_path);
}

std::optional<std::string> to_dos(std::string_view host_path) {
  if (host_path.empty() || host_path.front() != '/') return std::nullopt;
  std::vector<std::string> components;
  // Host ".." is folded lexically; at the host root it stays at the root, as the host does.
  std::size_t i = 0;
  while (i < host_path.size()) {
    while (i < host_path.size() && host_path[i] == '/') ++i;
    std::size_t start = i;
    while (i < host_path.size() && host_path[i] != '/') ++i;
    std::string_view component = host_path.substr(start, i - start);
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      if (!components.empty()) components.pop_back();
      continue;
    }
    components.emplace_back(component);
  }

  const DriveMap& map = drive_state().map;
  int best_drive = -1;
  std::size_t best_depth = 0;
  for (int d = 0; d < 26; ++d) {
    std::optional<std::string> root = map.root(static_cast<char>('A' + d));
    if (!root) continue;
    std::vector<std::string> root_components;
    append_components(*root, root_components);   // host roots are absolute: never climbs
    if (root_components.size() > components.size()) continue;
    bool holds = true;
    for (std::size_t k = 0; k < root_components.size() && holds; ++k) {
      holds = root_components[k] == components[k];
    }
    if (!holds) continue;
    if (best_drive < 0 || root_components.size() > best_depth) {
      best_drive = d;
      best_depth = root_components.size();
    }
  }
  if (best_drive < 0) return std::nullopt;
  DosPath path;
  path.drive = static_cast<char>('A' + best_drive);
  path.components.assign(components.begin() + static_cast<std::ptrdiff_t>(best_depth),
                         components.end());
  return path.text();
}

}  // namespace vx
