// Directory search over a host listing.
#include "platform/dir_search.h"

#include <algorithm>
#include <cerrno>

#include "platform/drive_state.h"
#include "platform/host_attributes.h"
#include "platform/host_calls.h"

namespace vx {
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// DOS packs a time stamp into 16 bits of time and 16 of date, from 1980 to 2107.
void pack_time(time_t when, std::uint16_t& time, std::uint16_t& date) {
  struct tm local {};
  if (host().localtime_r(&when, &local) == nullptr || local.tm_year < 80) {
    time = 0;
    date = (1 << 5) | 1;   // 1980-01-01
    return;
  }
  if (local.tm_year > 207) {
    time = (23 << 11) | (59 << 5) | 29;
    date = static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31);
    return;
  }
  time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                                    (local.tm_sec / 2));
  date = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) |
                                    local.tm_mday);
}

void fill_entry(std::string name, std::uint8_t attributes, const struct stat& st,
                FindEntry& entry) {
  entry.name = std::move(name);
  entry.attributes = attributes;
  entry.size = S_ISDIR(st.st_mode)
                   ? 0
                   : static_cast<std::uint32_t>(std::min<off_t>(st.st_size, 0xFFFFFFFF));
  pack_time(st.st_mtime, entry.time, entry.date);
}

// An entry of a names-only search: the name and its attributes, nothing else.
void fill_name(std::string name, std::uint8_t attributes, FindEntry& entry) {
  entry.name = std::move(name);
  entry.attributes = attributes;
  entry.size = 0;
  entry.time = 0;
  entry.date = 0;
}

// The attributes a names-only search gives: those of host_attributes but read_only, which
// only the entry's metadata could tell.
std::uint8_t listed_attributes(std::string_view name, bool directory) {
  std::uint8_t attributes = directory ? attr::directory : attr::archive;
  if (!name.empty() && name.front() == '.') attributes |= attr::hidden;
  return attributes;
}

}  // namespace

struct DirSearch::State {
  DIR* dir = nullptr;
  std::string host_dir;
  std::string pattern;
  std::uint8_t mask = 0;
  Listing listing = Listing::full;
  int dots_left = 0;   // "." and ".." still to come

  ~State() {
    if (dir != nullptr) host().closedir(dir);
  }
};

DirSearch::DirSearch() = default;
DirSearch::~DirSearch() = default;

DosError DirSearch::first(std::string_view pattern, std::uint8_t attribute_mask,
                          FindEntry& entry, Listing listing) {
  state_.reset();
  // The last component is the name pattern; what stands before it names the directory.
  std::size_t start = pattern.size() >= 2 && pattern[1] == ':' ? 2 : 0;
  std::size_t cut = pattern.size();
  while (cut > start && !is_separator(pattern[cut - 1])) --cut;
  std::string_view name_pattern = pattern.substr(cut);
  std::string directory(pattern.substr(0, cut));
  if (directory.empty() || directory.size() == start) directory += '.';   // "C:*.*", "*.*"

  DosPath dos;
  if (DosError error = split_dos_path(directory, dos); error != DosError::ok) return error;
  std::string host_dir;
  DosError error = resolve_host_path(dos, Resolve::existing, host_dir);
  if (error == DosError::file_not_found) return DosError::path_not_found;
  if (error != DosError::ok) return error;
  struct stat st;
  if (host().stat(host_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return DosError::path_not_found;
  }
  // Without "." or ".." in the pattern, and with a volume label the only thing asked for,
  // nothing can match.
  if (name_pattern.empty() || name_pattern == "." || name_pattern == ".." ||
      attribute_mask == attr::volume) {
    return DosError::no_more_files;
  }
  auto state = std::make_unique<State>();
  state->dir = host().opendir(host_dir.c_str());
  if (state->dir == nullptr) {
    return errno == ENOENT || errno == ENOTDIR ? DosError::path_not_found
                                               : DosError::access_denied;
  }
  state->host_dir = host_root_prefix(host_dir);
  state->pattern = std::string(name_pattern);
  state->mask = attribute_mask;
  state->listing = listing;
  state->dots_left = !dos.components.empty() && (attribute_mask & attr::directory) ? 2 : 0;
  state_ = std::move(state);
  return next(entry);
}

DosError DirSearch::next(FindEntry& entry) {
  if (!state_) return DosError::no_more_files;
  State& s = *state_;
  while (s.dots_left > 0) {
    std::string name = s.dots_left-- == 2 ? "." : "..";
    if (!wildcard_match(s.pattern, name)) continue;
    if (s.listing == Listing::names) {
      fill_name(std::move(name), attr::directory, entry);
      return DosError::ok;
    }
    struct stat st;
    std::string path = (s.host_dir.empty() ? std::string("/") : s.host_dir + "/") + name;
    if (host().stat(path.c_str(), &st) != 0) continue;
    fill_entry(std::move(name), attr::directory, st, entry);
    return DosError::ok;
  }
  while (struct dirent* found = host().readdir(s.dir)) {
    std::string_view name = found->d_name;
    if (name == "." || name == "..") continue;
    if (!wildcard_match(s.pattern, name)) continue;
    struct stat st;
    if (s.listing == Listing::names) {
      // The listing tells a directory from anything else (a link is a plain file to a
      // search, whatever it points to); only a host that cannot say is asked by an lstat.
      bool directory = found->d_type == DT_DIR;
      if (found->d_type == DT_UNKNOWN) {
        const std::string path = s.host_dir + "/" + std::string(name);
        if (host().lstat(path.c_str(), &st) != 0) continue;
        directory = S_ISDIR(st.st_mode);
      }
      const std::uint8_t attributes = listed_attributes(name, directory);
      if ((attributes & (attr::hidden | attr::directory) & ~s.mask) != 0) continue;
      fill_name(std::string(name), attributes, entry);
      return DosError::ok;
    }
    const std::string path = s.host_dir + "/" + std::string(name);
    if (host().lstat(path.c_str(), &st) != 0) continue;   // gone since it was listed
    std::uint8_t attributes = host_attributes(name, st);
    // Plain files always; hidden and directory entries only when asked for.
    std::uint8_t special = attributes & (attr::hidden | attr::system | attr::directory);
    if ((special & ~s.mask) != 0) continue;
    fill_entry(std::string(name), attributes, st, entry);
    return DosError::ok;
  }
  state_.reset();
  return DosError::no_more_files;
}

}  // namespace vx
