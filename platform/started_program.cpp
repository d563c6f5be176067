/*
 * Works out the path the program was started through, and from it whether the start counts as one
 * from the installation, from a directory with a DOS name, or from off the drives. The kernel's
 * link gives the running file; argument 0, searched along PATH when it has no slash, gives the
 * started path, which must lead to that same file when it is known. Relative paths are resolved at
 * the time of the call, so a change of working directory beforehand can alter the result.
 */
#include "platform/started_program.h"

#include <sys/stat.h>

#include <optional>
#include <string_view>
#include <vector>

#include "platform/drive_map.h"
#include "platform/drive_state.h"
#include "platform/host_calls.h"

#ifndef VX_HELPERS_FROM_BIN
#error "VX_HELPERS_FROM_BIN is the relative path from bin/ to the helpers; the build defines it"
#endif

namespace vx {
namespace {

std::string running_file() {
  std::string buffer(4096, '\0');
  while (true) {
    const ssize_t n = host().readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    // readlink cuts a long path without an error, so a result that fills the buffer may be
    // incomplete and is read again at twice the size, from 4096 up to 65536 bytes; beyond that the
    // answer is empty.
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      return buffer;
    }
    if (buffer.size() >= (1u << 16)) return {};
    buffer.resize(buffer.size() * 2);
  }
}

// "/a/./b//../c" -> "/a/c"; ".." at the root stays at the root, as the host does.
std::string fold(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    const std::size_t start = i;
    while (i < path.size() && path[i] != '/') ++i;
    const std::string_view part = path.substr(start, i - start);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  for (std::string_view part : parts) {
    out += '/';
    out += part;
  }
  return out.empty() ? std::string("/") : out;
}

std::string parent_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // "/usr/bin/x" gives "/usr/bin"; "/x" gives "/", not an empty string.
  return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

// An absolute path for `path`, taken from the working directory when it is relative.
std::optional<std::string> absolute(std::string_view path) {
  if (!path.empty() && path.front() == '/') return std::string(path);
  const std::string cwd = host_working_directory();
  if (cwd.empty()) return std::nullopt;
  return cwd + "/" + std::string(path);
}

bool same_entry(const struct stat& a, const struct stat& b) {
  // An inode number is unique only within its device, so both must match; hard links to one file
  // compare equal.
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `path` (links followed) is the running file; with no running file known, whether it
// is a regular file that someone may execute.
bool is_running_file(const std::string& path, const struct stat* running) {
  struct stat st;
  if (host().stat(path.c_str(), &st) != 0) return false;
  if (running != nullptr) return same_entry(st, *running);
  return S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

// The path the program was started through, or "" when argument 0 names no path to it.
std::string started_path(const char* argument0, const struct stat* running) {
  if (argument0 == nullptr || *argument0 == '\0') return {};
  const std::string_view name = argument0;
  if (name.find('/') != std::string_view::npos) {
    const std::optional<std::string> path = absolute(name);
    if (!path) return {};
    const std::string folded = fold(*path);
    // Folding ".." by the text is wrong after a component that is a link; such a path is
    // not used, and the running file stands in for it.
    return is_running_file(folded, running) ? folded : std::string();
  }
  const char* search = host().getenv("PATH");
  if (search == nullptr) return {};
  const std::string_view entries = search;
  // `<=` lets an empty last entry be seen, which stands for the working directory: with "/bin:" (5
  // characters) the second round starts at 5 and looks in ".".
  for (std::size_t start = 0; start <= entries.size();) {
    std::size_t end = entries.find(':', start);
    if (end == std::string_view::npos) end = entries.size();
    const std::string_view entry = entries.substr(start, end - start);
    start = end + 1;
    const std::optional<std::string> directory = absolute(entry.empty() ? "." : entry);
    if (!directory) continue;
    const std::string candidate = fold(*directory + "/" + std::string(name));
    if (is_running_file(candidate, running)) return candidate;
  }
  return {};
}

bool is_directory(const std::string& path) {
  struct stat st;
  return host().stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool same_directory(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return host().stat(a.c_str(), &sa) == 0 && host().stat(b.c_str(), &sb) == 0 &&
         same_entry(sa, sb);
}

}  // namespace

std::string helper_directory(const std::string& installed) {
  if (installed.empty()) return {};
  const std::string directory = fold(parent_of(installed) + "/" + VX_HELPERS_FROM_BIN);
  return is_directory(directory) ? directory : std::string();
}

const std::string& running_helper_directory() {
  // Worked out on the first call and kept, so the reference stays valid, but helpers installed
  // later are not noticed.
  static const std::string directory = helper_directory(running_file());
  return directory;
}

StartedProgram locate_started_program(const char* argument0) {
  return locate_started_program(argument0, running_file());
}

StartedProgram locate_started_program(const char* argument0, const std::string& running) {
  StartedProgram program;
  program.installed = running;
  struct stat running_stat;
  // Without a stat of the running file, started_path falls back to accepting an executable regular
  // file.
  const bool known = !running.empty() && host().stat(running.c_str(), &running_stat) == 0;
  program.started = started_path(argument0, known ? &running_stat : nullptr);
  if (program.started.empty()) program.started = running.empty() ? std::string() : fold(running);
  program.directory = program.started.empty() ? std::string() : parent_of(program.started);

  // Directories are compared by inode, so a start through a linked directory still counts as the
  // installation, while a link to the program in some other directory goes on to the drive map. An
  // empty directory fails the stat and does not match.
  if (known && !helper_directory(running).empty() &&
      same_directory(program.directory, parent_of(running))) {
    program.place = StartPlace::installation;
    return program;
  }
  const std::optional<std::string> dos =
      program.started.empty() ? std::nullopt : to_dos(program.started);
  if (!dos) {
    program.place = StartPlace::off_drives;
    return program;
  }
  // `place` keeps its initial value from StartedProgram here; only the two returns above set it.
  program.dos = *dos;
  return program;
}

}  // namespace vx
