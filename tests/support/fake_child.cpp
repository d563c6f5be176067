#include "tests/support/fake_child.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace vx::testing {

namespace {

std::vector<std::string> command_line() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::string current;
  for (char c : all) {
    if (c == '\0') {
      args.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  return args;
}

std::string role_of(const std::string& argv0) {
  std::string base = argv0.substr(argv0.find_last_of('/') + 1);
  base = base.substr(0, base.find('.'));
  std::transform(base.begin(), base.end(), base.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return base;
}

void out(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(1, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

int list_fds() {
  DIR* d = opendir("/proc/self/fd");
  if (!d) return 1;
  int own = dirfd(d);
  std::vector<int> fds;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    int fd = std::atoi(e->d_name);
    if (fd != own) fds.push_back(fd);
  }
  closedir(d);
  std::sort(fds.begin(), fds.end());
  std::string text;
  for (int fd : fds) text += std::to_string(fd) + "\n";
  out(text);
  return 0;
}

// The id and start time (field 22 of /proc/PID/stat) of the calling process, as "PID START":
// a later process that gets the same id has another start time.
std::string identity() {
  std::ifstream in("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t at = stat.rfind(')');
  std::string start;
  for (int field = 2; at != std::string::npos && field < 22; ++field) at = stat.find(' ', at + 1);
  if (at != std::string::npos) start = stat.substr(at + 1, stat.find(' ', at + 1) - at - 1);
  return std::to_string(getpid()) + " " + start;
}

// A process that leaves as a daemon does: a child in a session of its own forks the daemon
// and ends, so that the daemon is nobody's child. The daemon appends a byte to `file` every
// millisecond for a minute; its identity is written as a line once it runs. Then this
// process ends at once, or (`hang`) sleeps for a minute.
int daemon_role(const std::string& file, bool hang) {
  int p[2];
  if (pipe(p) != 0) return 1;
  pid_t middle = fork();
  if (middle == 0) {
    setsid();
    if (fork() == 0) {
      std::string me = identity() + "\n";
      if (::write(p[1], me.data(), me.size()) < 0) _exit(1);
      ::close(p[1]);
      for (int i = 0; i < 60000; ++i) {
        int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
        if (fd >= 0) {
          if (::write(fd, "x", 1) < 0) _exit(1);
          ::close(fd);
        }
        usleep(1000);
      }
      _exit(0);
    }
    _exit(0);
  }
  ::close(p[1]);
  char line[64] = {};
  ssize_t n = ::read(p[0], line, sizeof line - 1);
  waitpid(middle, nullptr, 0);
  if (n > 0) out(std::string(line, static_cast<std::size_t>(n)));
  if (hang) sleep(60);
  return 0;
}

// Runs a role and returns its exit status, or -1 when the name is no role.
int run_role(const std::vector<std::string>& args) {
  std::string role = role_of(args[0]);
  auto arg = [&](std::size_t i) { return i < args.size() ? args[i] : std::string(); };
  if (role == "echoargs" || role == "command") {
    std::string text;
    for (std::size_t i = 1; i < args.size(); ++i) text += "[" + args[i] + "]\n";
    out(text);
    return 0;
  }
  if (role == "listfds") return list_fds();
  if (role == "exitcode") return std::atoi(arg(1).c_str());
  if (role == "showenv") {
    std::string text;
    for (char** e = environ; *e; ++e) text += std::string(*e) + "\n";
    out(text);
    return 0;
  }
  if (role == "cat") {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(0, buffer, sizeof buffer)) > 0) out(std::string(buffer, static_cast<std::size_t>(n)));
    return 0;
  }
  if (role == "writeerr") {
    std::string text = arg(1);
    if (::write(2, text.data(), text.size()) < 0) return 1;
    return 0;
  }
  if (role == "raise") {
    int sig = std::atoi(arg(1).c_str());
    signal(sig, SIG_DFL);
    raise(sig);
    return 100;
  }
  if (role == "daemon" || role == "hangdaemon") return daemon_role(arg(1), role == "hangdaemon");
  if (role == "ttycheck") {
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY);
    out(tty >= 0 ? "tty\n" : "no tty\n");
    out(getsid(0) == getpid() ? "session leader\n" : "in the caller's session\n");
    return 0;
  }
  if (role == "sleeper") {
    pid_t other = fork();
    if (other == 0) {
      sleep(60);
      _exit(0);
    }
    out(std::to_string(other) + "\n");
    sleep(60);
    return 0;
  }
  return -1;
}

// Before main: a binary started under a role's name plays that role and ends.
[[maybe_unused]] const bool g_checked = [] {
  std::vector<std::string> args = command_line();
  if (args.empty()) return false;
  int status = run_role(args);
  if (status >= 0) _exit(status);
  return false;
}();

}  // namespace

std::string fake_child_binary() {
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

bool make_fake_child(const std::string& host_path) {
  (void)unlink(host_path.c_str());
  return symlink(fake_child_binary().c_str(), host_path.c_str()) == 0;
}

}  // namespace vx::testing
