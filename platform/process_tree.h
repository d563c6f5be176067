#pragma once
// A host program run so that nothing it starts outlives it. Every start of an external
// program (a dearchiver) goes through here, by way of platform/child_process.h: the DOS
// machine stand-in's load-and-execute and the host profile's direct start of a program.
//
// How it holds:
//  - A keeper process, forked from the caller, makes itself the child subreaper of what it
//    starts (Linux, PR_SET_CHILD_SUBREAPER). Whatever the program and its children do to
//    leave (a session or process group of their own, a double fork), every process they make
//    stays a descendant of the keeper: an orphan is handed to the keeper, never to init.
//    The keeper leads a process group of its own and ignores the terminal's and the
//    job-control signals, so a Ctrl-C at the caller's terminal cannot end it early.
//  - The program runs in a session of its own, without a controlling terminal (setsid):
//    neither it nor anything it starts can open /dev/tty to ask for a password or be
//    stopped by the terminal, and it reads and writes only the three descriptors it is
//    given. It also dies should the keeper die (PR_SET_PDEATHSIG).
//  - The keeper sleeps until a child ends (SIGCHLD), the caller ends (its parent-death
//    signal; its parent is also looked at every second), or the time limit comes.
//  - When the program ends, when the time limit passes, or when the caller is gone (the
//    keeper's parent changed), the keeper kills (SIGKILL) every child it has and reaps it,
//    again and again until it has none: an orphan becomes its child once its parent is
//    dead, so each round takes one generation. It only ever signals its own children that it
//    has not reaped yet, whose ids cannot have passed to another process meanwhile. A
//    process left running by a program that ended normally is killed just the same.
//  - Then it reports how the program ended and exits; the caller waits for it.
// So when run_process_tree returns, no process that the program started is alive, and none
// can write anything any more. The one exception is a process that this user may no longer
// signal (a set-user-ID program of another user that the program started): once only such
// processes are left, the keeper stops trying rather than wait for ever.
//
// Ownership: the caller's descriptors stay the caller's. The program gets exactly three
// descriptors: std_fds[0..2] as its 0, 1 and 2 (-1: the null device); every other one is
// closed in it before it starts, whatever its close-on-exec flag says. Signal dispositions
// are the defaults in the program.

#include <sys/types.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace vx {

struct ProcessRun {
  std::string program;                   // host path of the executable
  std::vector<std::string> arguments;    // argv, argument 0 included; empty: the program alone
  std::optional<std::vector<std::string>> environment;   // nullopt: the caller's environment
  std::array<int, 3> std_fds{0, 1, 2};   // the program's 0, 1, 2; -1: the null device
  int time_limit_ms = 300000;            // from the program's start to its kill
};

struct ProcessEnd {
  int wait_status = 0;       // the program's, as waitpid gives it
  bool timed_out = false;    // killed at the time limit, or because the caller was gone
};

// Runs the program and clears away everything it started. 0 with `end` filled when it ran;
// otherwise the errno of why it did not start: execve's (ENOENT, EACCES, ENOEXEC, E2BIG, ...)
// or that of the process set-up (EMFILE for the pipes and the null device, EAGAIN or ENOMEM
// for a process, EINVAL when the host has no child subreaper, ENOSYS when its process table
// /proc cannot be read, ECHILD when the keeper ended without a report).
[[nodiscard]] int run_process_tree(const ProcessRun& run, ProcessEnd& end);

}  // namespace vx
