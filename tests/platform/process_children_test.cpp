/*
 * Follows a real forked process from its start through SIGKILL to the wait that reaps it, and
 * checks at each stage whether it is listed among this process's children.
 */
#include "platform/process_children.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

namespace vx {
namespace {

TEST(ProcessChildren, AForkedChildIsListedUnderItsParentUntilItIsReaped) {
  const pid_t child = fork();
  if (child == 0) {
    // Blocks until a signal comes, so the child cannot end by itself before the parent has listed
    // it.
    pause();
    _exit(0);
  }
  ASSERT_GT(child, 0);
  const std::vector<pid_t> listed = child_processes(getpid());
  EXPECT_NE(std::find(listed.begin(), listed.end(), child), listed.end());
  EXPECT_EQ(parent_process(child), getpid());
  kill(child, SIGKILL);
  // Killed, or a zombie already: still a child, until the wait takes it out of the table.
  const std::vector<pid_t> killed = child_processes(getpid());
  EXPECT_NE(std::find(killed.begin(), killed.end(), child), killed.end());
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  const std::vector<pid_t> after = child_processes(getpid());
  EXPECT_EQ(std::find(after.begin(), after.end(), child), after.end());
  // Once reaped, the pid has no process behind it, and -1 says so.
  EXPECT_EQ(parent_process(child), -1);
}

TEST(ProcessChildren, TheParentOfThisProcessIsItsParent) {
  EXPECT_EQ(parent_process(getpid()), getppid());
  EXPECT_EQ(parent_process(0), -1);
}

}  // namespace
}  // namespace vx
