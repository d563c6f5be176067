#include "platform/process_children.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/host_calls.h"

namespace vx {

pid_t parent_process(pid_t pid) {
  HostCalls& h = host();
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const int fd = h.open(path.c_str(), O_RDONLY, 0);
  if (fd < 0) return -1;
  // "PID (NAME) STATE PPID ...": the name may hold blanks and ")", so the fields after it
  // are found from its last ")". 512 bytes hold the name (at most 64) and the fields needed.
  char text[512];
  ssize_t n;
  do {
    n = h.read(fd, text, sizeof text - 1);
  } while (n < 0 && errno == EINTR);
  (void)h.close(fd);
  if (n <= 0) return -1;
  const std::string stat(text, static_cast<std::size_t>(n));
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 4 >= stat.size()) return -1;
  const char* fields = stat.c_str() + close + 4;   // past ") S "
  char* end = nullptr;
  const long parent = std::strtol(fields, &end, 10);
  if (end == fields) return -1;
  return static_cast<pid_t>(parent);
}

std::vector<pid_t> child_processes(pid_t parent) {
  HostCalls& h = host();
  std::vector<pid_t> children;
  DIR* proc = h.opendir("/proc");
  if (!proc) return children;
  while (struct dirent* entry = h.readdir(proc)) {
    const char* name = entry->d_name;
    if (*name < '1' || *name > '9') continue;
    char* end = nullptr;
    const long pid = std::strtol(name, &end, 10);
    if (*end != '\0') continue;
    if (parent_process(static_cast<pid_t>(pid)) == parent) children.push_back(static_cast<pid_t>(pid));
  }
  (void)h.closedir(proc);
  return children;
}

}  // namespace vx
