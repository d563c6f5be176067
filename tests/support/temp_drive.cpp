/*
 * Gives a test its own directory tree: the constructor makes it, maps C to it and moves there, and
 * the destructor moves back, restores the map and deletes the tree. In between, the file helpers
 * turn a DOS path into a host path with host_path and use the standard library on the result. An
 * empty root_ marks a setup that made no directory, and the destructor then has nothing to delete.
 */
#include "tests/support/temp_drive.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace vx::test {
namespace fs = std::filesystem;

TempDrive::TempDrive() : saved_map_(drive_map()) {
  std::error_code ec;
  saved_cwd_ = fs::current_path(ec).string();
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vextrel-test-XXXXXX";
  // mkdtemp writes the chosen name over the six X's in place, so pattern names the real directory
  // afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a temporary directory from " << pattern;
    return;
  }
  root_ = fs::canonical(pattern, ec).string();
  if (ec) root_ = pattern;
  DriveMap map;
  map.map('C', root_);
  use_drive_map(map);
  if (set_current_drive('C') != DosError::ok || change_directory("C:\\") != DosError::ok) {
    ADD_FAILURE() << "cannot make C:\\ the current directory";
  }
}

TempDrive::~TempDrive() {
  std::error_code ec;
  if (!saved_cwd_.empty()) fs::current_path(saved_cwd_, ec);
  use_drive_map(saved_map_);
  if (root_.empty()) return;
  // Read-only directories would keep their entries from being removed.
  for (auto it = fs::recursive_directory_iterator(root_, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Setting permissions follows links, so a link is skipped to leave its target, perhaps outside
    // the tree, as it was.
    if (it->is_symlink(ec)) continue;
    // This comes before the increment, which has to open the directory to go into it.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(root_, ec);
}

std::string TempDrive::host_path(std::string_view dos_path) const {
  if (dos_path.size() >= 2 && dos_path[1] == ':') {
    if (dos_path[0] != 'C' && dos_path[0] != 'c') {
      ADD_FAILURE() << "TempDrive knows only C:, not " << dos_path;
    }
    dos_path.remove_prefix(2);
  }
  std::string out = root_;
  std::size_t i = 0;
  while (i < dos_path.size()) {
    std::size_t end = dos_path.find_first_of("\\/", i);
    if (end == std::string_view::npos) end = dos_path.size();
    if (end > i) out += "/" + std::string(dos_path.substr(i, end - i));
    i = end + 1;
  }
  return out;
}

void TempDrive::write_file(std::string_view dos_path, std::string_view bytes) const {
  fs::path path = host_path(dos_path);
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::string TempDrive::read_file(std::string_view dos_path) const {
  std::string path = host_path(dos_path);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << path;
    return {};
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void TempDrive::make_dir(std::string_view dos_path) const {
  std::error_code ec;
  fs::create_directories(host_path(dos_path), ec);
  if (ec) ADD_FAILURE() << "cannot make directory " << host_path(dos_path) << ": " << ec.message();
}

bool TempDrive::exists(std::string_view dos_path) const {
  std::error_code ec;
  return fs::symlink_status(host_path(dos_path), ec).type() != fs::file_type::not_found &&
         !ec;
}

}  // namespace vx::test
