/*
 * Reads each process's stat line, and for a search also its command line and current directory,
 * from /proc, and keeps nothing between calls, so an answer holds only for the moment of reading.
 */
#include "tests/support/process_probe.h"

#include <algorithm>
#include <sstream>

#include "tests/support/host_sandbox.h"

namespace vx::test {

namespace fs = std::filesystem;

bool process_gone(const std::string& pid, const std::string& started) {
  const std::string text = read_host_file("/proc/" + pid + "/stat");
  // The command name stands in parentheses and may itself hold spaces or a ')', so the last ')' is
  // the one that ends it.
  const std::size_t close = text.rfind(')');
  if (pid.empty() || close == std::string::npos || close + 2 >= text.size()) return true;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  std::vector<std::string> after_name;   // fields 3 (state) onwards
  while (fields >> field) after_name.push_back(field);
  if (after_name.size() < 20) return true;
  // The list begins at field 3, so index 19 is field 22, the start time.
  return after_name[0] == "Z" || after_name[19] != started;
}

std::vector<std::string> processes_under(const fs::path& root) {
  std::vector<std::string> found;
  const std::string base = root.string();
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string pid = entry.path().filename().string();
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = read_host_file(entry.path() / "stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z') continue;
    std::string command = read_host_file(entry.path() / "cmdline");
    std::replace(command.begin(), command.end(), '\0', ' ');
    std::error_code no_cwd;
    const std::string cwd = fs::read_symlink(entry.path() / "cwd", no_cwd).string();
    // The added slash keeps a current directory of /tmp/ab from counting as inside /tmp/a.
    if (command.find(base) != std::string::npos || cwd == base || cwd.starts_with(base + "/")) {
      found.push_back(pid + " (in " + cwd + "): " + command);
    }
  }
  return found;
}

}  // namespace vx::test
