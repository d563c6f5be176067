#pragma once
// The fake child programs of the program-runner tests: the test binary itself, re-run in a
// child role. The role comes from the name it is started under (argument 0's base name
// without extension, any case), so a test links a DOS name such as C:\BIN\ECHOARGS.EXE to
// the test binary and runs that. Roles:
//   echoargs, command   each argument on a line of its own, as "[argument]"
//   listfds             the open descriptors, one number a line (the listing's own left out)
//   exitcode N          ends with exit status N
//   showenv             the environment, one NAME=value a line
//   cat                 copies standard input to standard output
//   writeerr TEXT       writes TEXT to standard error
//   raise N             kills itself with signal N
//   sleeper             starts a second process of its group, writes that one's pid as a
//                       line, and both sleep for a minute
//   daemon FILE         leaves a daemon behind (a double fork through a session of its
//                       own) that appends to FILE every millisecond for a minute; writes the
//                       daemon's "PID START" (start time from /proc) as a line and ends
//   hangdaemon FILE     as daemon, then sleeps for a minute
//   ttycheck            "tty" or "no tty" (can /dev/tty be opened), then "session leader"
//                       or "in the caller's session"
// A role's output goes to its standard output; then the process ends without running any
// test. Started under any other name, the binary runs its tests as usual.

#include <string>

namespace vx::testing {

// Host path of the running test binary, the target of the links.
std::string fake_child_binary();

// Makes `host_path` (a file name ending in a role's name and any extension) a symbolic link
// to the test binary. Returns false when the link cannot be made.
bool make_fake_child(const std::string& host_path);

}  // namespace vx::testing
