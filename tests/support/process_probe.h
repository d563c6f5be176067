#pragma once
// Looks into the host's process table (/proc) for tests that must show that a program left
// no process behind.

#include <filesystem>
#include <string>
#include <vector>

namespace vx::test {

// True when the process PID that started at START (field 22 of /proc/PID/stat) no longer
// runs: no process has the id, or it is a zombie, or the one that has it started at another
// time (ids are reused, quickly on a busy machine with few of them).
bool process_gone(const std::string& pid, const std::string& started);

// The processes that still run (zombies aside) with `root` in their command line or their
// current directory at or below it, each as "PID (in CWD): COMMAND LINE".
std::vector<std::string> processes_under(const std::filesystem::path& root);

}  // namespace vx::test
