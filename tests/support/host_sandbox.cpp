// Temporary directories, program runs under `timeout` and tree snapshots for tests.

#include "tests/support/host_sandbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace vx::test {

namespace fs = std::filesystem;

std::string shell_quote(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    // A single quote cannot stand inside single quotes, so the word is closed, an escaped quote
    // added and the word opened again: it's becomes 'it'\''s'.
    if (c == '\'') out += "'\\''"; else out.push_back(c);
  }
  return out + "'";
}

HostSandbox::HostSandbox() {
  std::random_device random;
  // create_directory returns false for a name that is already there, so a directory of another
  // process is never taken over; another random name is tried instead.
  for (int attempt = 0; attempt < 100 && root_.empty(); ++attempt) {
    fs::path candidate = fs::temp_directory_path() / ("vx-sandbox-" + std::to_string(random()));
    std::error_code error;
    if (fs::create_directory(candidate, error)) root_ = candidate;
  }
  // root_ stays empty here, which tells the destructor that there is nothing to remove.
  if (root_.empty()) {
    ADD_FAILURE() << "cannot make a temporary directory";
    return;
  }
  tree_ = root_ / "tree";
  run_ = root_ / "run";
  fs::create_directory(tree_);
  fs::create_directory(run_);
}

HostSandbox::~HostSandbox() {
  if (root_.empty()) return;
  std::error_code error;
  // Programs may leave directories without write or search permission behind.
  for (auto it = fs::recursive_directory_iterator(root_, error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    // Links are left out because changing permissions follows them and would reach files outside
    // the sandbox. The permissions are added before the increment, which is the step that opens
    // the directory to go into it.
    if (it->is_directory(error) && !it->is_symlink(error)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
  }
  fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, error);
  fs::remove_all(root_, error);
}

RunResult HostSandbox::run(const std::vector<std::string>& argv, const fs::path& cwd,
                           const std::vector<std::pair<std::string, std::string>>& env,
                           int time_limit_s) const {
  RunResult result;
  const fs::path out = run_ / "output";
  const fs::path status = run_ / "status";
  std::error_code error;
  // A status left by an earlier run would otherwise pass for this one's if the shell never got to
  // write its own; a missing file gives -1 below.
  fs::remove(status, error);
  // The variables go through env because the shell does not take a quoted 'NAME=value' word as an
  // assignment; env gets it as a plain argument.
  std::string command = "cd " + shell_quote((cwd.empty() ? tree_ : cwd).string()) + " && env";
  for (const auto& [name, value] : env) command += " " + shell_quote(name + "=" + value);
  command += " timeout -k 5 " + std::to_string(time_limit_s);
  for (const std::string& arg : argv) command += " " + shell_quote(arg);
  // The output is redirected before 2>&1, so both streams share one file in the order written. The
  // status has a file of its own, so nothing the program prints can be mistaken for it.
  command += " </dev/null >" + shell_quote(out.string()) + " 2>&1; echo $? >" +
             shell_quote(status.string());
  if (std::system(command.c_str()) == -1) {
    ADD_FAILURE() << "cannot start a shell for: " << command;
    return result;
  }
  result.output = read_host_file(out);
  const std::string text = read_host_file(status);
  result.status = text.empty() ? -1 : std::atoi(text.c_str());
  return result;
}

std::map<std::string, std::string> tree_snapshot(const fs::path& root, const fs::path& skip) {
  std::map<std::string, std::string> entries;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    const fs::path path = it->path();
    if (!skip.empty() && (path == skip || path.string().starts_with(skip.string() + "/"))) {
      // Stops the walk from entering a skipped directory at all, so its contents are neither read
      // nor compared.
      if (it->is_directory(error) && !it->is_symlink(error)) it.disable_recursion_pending();
      continue;
    }
    // symlink_status describes the link itself; plain status would report the type and mode of its
    // target.
    const fs::file_status st = fs::symlink_status(path, error);
    std::ostringstream description;
    description << static_cast<int>(st.type()) << " " << static_cast<int>(st.permissions());
    if (st.type() == fs::file_type::regular) description << " " << read_host_file(path);
    if (st.type() == fs::file_type::symlink) description << " -> " << fs::read_symlink(path, error);
    entries[fs::relative(path, root, error).string()] = description.str();
  }
  return entries;
}

void write_host_file(const fs::path& path, std::string_view bytes) {
  std::error_code error;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), error);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) ADD_FAILURE() << "cannot write " << path;
}

std::string read_host_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

}  // namespace vx::test
