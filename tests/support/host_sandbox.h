#pragma once
// Test fixture pieces for running real programs on the host: a temporary directory that is
// removed again (read-only entries included), a runner for programs under `timeout` with
// standard input from /dev/null, and a snapshot of a directory tree, so that a test can
// prove that a program changed nothing outside the place it was given.
//
// The sandbox's directory holds "tree" (what the test watches and hands to programs) and
// "run" (the runner's own files, never part of a snapshot).

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vx::test {

struct RunResult {
  int status = -1;       // the program's exit status; 124 when it ran past its time limit
  std::string output;    // its standard output and standard error, interleaved
};

class HostSandbox {
 public:
  HostSandbox();                          // makes a fresh directory (test failure if not)
  ~HostSandbox();                         // removes it, whatever the programs left there
  HostSandbox(const HostSandbox&) = delete;
  HostSandbox& operator=(const HostSandbox&) = delete;

  const std::filesystem::path& tree() const { return tree_; }

  // Runs argv[0] with the arguments argv[1..], each passed as it is (never split), through
  // `timeout -k 5 LIMIT`, with standard input from /dev/null, in directory `cwd` (the tree
  // when empty) and with the given variables added to the environment.
  RunResult run(const std::vector<std::string>& argv, const std::filesystem::path& cwd = {},
                const std::vector<std::pair<std::string, std::string>>& env = {},
                int time_limit_s = 60) const;

 private:
  std::filesystem::path root_;
  std::filesystem::path tree_;
  std::filesystem::path run_;
};

// The text as one shell word in single quotes.
std::string shell_quote(std::string_view text);

// Every entry under `root` (but not `root` itself), by its path relative to `root`, with its
// type, mode and, for a regular file, its bytes, for a symbolic link its target. Entries at
// or below `skip` are left out. Symbolic links are never followed.
std::map<std::string, std::string> tree_snapshot(const std::filesystem::path& root,
                                                 const std::filesystem::path& skip = {});

// Writes a file with exactly these bytes, making its directories (a failure is a test
// failure); reads a file whole (empty when it cannot be read).
void write_host_file(const std::filesystem::path& path, std::string_view bytes);
std::string read_host_file(const std::filesystem::path& path);

}  // namespace vx::test
