/*
 * Turns a program's name into the host path of an executable file by one of three routes: a host
 * path as it stands, a DOS path through to_host, or a bare name tried in one directory after
 * another. The routes meet in program_at, which gives the path back only if is_program accepts it.
 * The form of the name settles the route, and a failure there does not fall through to the next.
 */
#include "platform/host_program.h"

#include <sys/stat.h>

#include "platform/drive_map.h"
#include "platform/host_calls.h"
#include "platform/started_program.h"

namespace vx {
namespace {

// Directories usually carry execute bits too, hence the regular-file test. One bit of the three is
// enough (0644 fails, 0700 passes), whoever this process runs as.
bool is_program(const std::string& host_path) {
  struct stat st;
  return host().stat(host_path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

std::optional<std::string> program_at(std::string host_path) {
  if (is_program(host_path)) return host_path;
  return std::nullopt;
}

std::optional<std::string> in_directory(std::string_view directory, std::string_view name) {
  std::string candidate(directory);
  if (candidate.empty() || candidate.back() != '/') candidate += '/';
  candidate += name;
  return program_at(std::move(candidate));
}

}  // namespace

std::optional<std::string> find_host_program(std::string_view name) {
  return find_host_program(name, host().getenv("PATH"), running_helper_directory());
}

std::optional<std::string> find_host_program(std::string_view name, const char* path_list,
                                             const std::string& helper_directory) {
  if (name.empty()) return std::nullopt;
  if (name.front() == '/') return program_at(std::string(name));
  // Tested after the leading "/", so "bin/arj" comes here as a DOS path while "/bin/arj" does not.
  if (name.find_first_of(":\\/") != std::string_view::npos) {
    std::string host_path;
    if (to_host(name, Resolve::existing, host_path) != DosError::ok) return std::nullopt;
    return program_at(std::move(host_path));
  }
  std::string_view list = path_list ? std::string_view(path_list) : std::string_view();
  while (!list.empty()) {
    const std::size_t colon = list.find(':');
    const std::string_view entry = list.substr(0, colon);
    // Cuts one entry off the front: "/usr/bin::/opt" yields "/usr/bin", "" and "/opt". Without a
    // colon, the rest is the last entry and the list becomes empty, which ends the loop.
    list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    if (entry.empty() || entry.front() != '/') continue;
    if (std::optional<std::string> found = in_directory(entry, name)) return found;
  }
  if (helper_directory.empty()) return std::nullopt;
  return in_directory(helper_directory, name);
}

}  // namespace vx
