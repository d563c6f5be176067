#pragma once
// The host's process table, as far as a process that clears away what a child program left
// needs it: which processes have a given parent.

#include <sys/types.h>

#include <vector>

namespace vx {

// The ids of the processes whose parent is `parent` (zombies included), read from /proc
// through the host seam. A process that ends while the table is read may be missing or
// listed; empty when /proc cannot be read.
std::vector<pid_t> child_processes(pid_t parent);

// The parent of `pid` as /proc/PID/stat gives it, or -1 when there is no such process.
pid_t parent_process(pid_t pid);

}  // namespace vx
