// The power-cut double itself: what it lets survive a cut, and what it never does.
#include "tests/support/power_cut_host.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/boot_id.h"
#include "tests/support/host_sandbox.h"

namespace vx::test {
namespace {

class PowerCut : public ::testing::Test {
 protected:
  HostSandbox sandbox_;
  std::string dir() const { return sandbox_.tree().string(); }
  std::string path(const std::string& name) const { return dir() + "/" + name; }

  static void put(int fd, std::int64_t offset, const std::string& bytes) {
    ASSERT_EQ(host().pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
  }
  int create(const std::string& name) const {
    return host().open(path(name).c_str(), O_RDWR | O_CREAT, 0644);
  }
  void sync_directory() const {
    const int fd = host().open(dir().c_str(), O_RDONLY | O_DIRECTORY, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(host().fsync(fd), 0);
    host().close(fd);
  }
};

TEST_F(PowerCut, FilesPresentAtTheStartCountAsSynced) {
  write_host_file(path("OLD"), "old bytes");
  PowerCutHost power(posix_host(), dir(), "boot");
  for (std::uint32_t seed : {kKeepNothing, kKeepEverything, 7u})
    EXPECT_EQ(power.disk_after_cut(seed), (std::map<std::string, std::string>{{"OLD", "old bytes"}}));
}

TEST_F(PowerCut, AnUnsyncedWriteMayBeLostASyncedOneNever) {
  write_host_file(path("F"), std::string(3 * kPageBytes, 'a'));
  PowerCutHost power(posix_host(), dir(), "boot");
  HostCallsScope scope(power);
  const int fd = host().open(path("F").c_str(), O_RDWR, 0);
  ASSERT_GE(fd, 0);
  put(fd, 0, "B");                   // page 0, synced below
  ASSERT_EQ(host().fsync(fd), 0);
  put(fd, 2 * kPageBytes, "C");      // page 2, never synced
  host().close(fd);
  std::string synced(3 * kPageBytes, 'a');
  synced[0] = 'B';
  std::string all = synced;
  all[2 * kPageBytes] = 'C';
  EXPECT_EQ(power.disk_after_cut(kKeepNothing).at("F"), synced);
  EXPECT_EQ(power.disk_after_cut(kKeepEverything).at("F"), all);
  EXPECT_EQ(read_host_file(path("F")), all);   // the page cache: what readers see now
  std::set<std::string> seen;
  for (std::uint32_t seed = 2; seed < 40; ++seed) seen.insert(power.disk_after_cut(seed).at("F"));
  EXPECT_EQ(seen, (std::set<std::string>{synced, all}));
  EXPECT_TRUE(power.unmodelled().empty());
}

TEST_F(PowerCut, PagesSurviveEachOnItsOwnAndTheLengthOnItsOwn) {
  PowerCutHost power(posix_host(), dir(), "boot");
  HostCallsScope scope(power);
  const int fd = create("F");
  ASSERT_GE(fd, 0);
  put(fd, 0, std::string(2 * kPageBytes, 'x'));
  ASSERT_EQ(host().fsync(fd), 0);
  put(fd, 0, "1");
  put(fd, kPageBytes, "2");
  put(fd, 2 * kPageBytes, "3");   // lengthens the file
  host().close(fd);
  std::set<std::string> seen;
  for (std::uint32_t seed = 2; seed < 400; ++seed) {
    const std::map<std::string, std::string> after = power.disk_after_cut(seed);
    const std::string disk = after.count("F") ? after.at("F") : "none";
    seen.insert(disk);
    // Never a byte that was never written, never a length that never was.
    ASSERT_TRUE(disk == "none" || disk.size() == 2 * kPageBytes || disk.size() == 2 * kPageBytes + 1) << seed;
  }
  // The name was never synced: a cut may lose the file. Else pages 0 and 1 old or new, and the
  // length old (page 2 gone) or new (its byte written or still a zero).
  EXPECT_TRUE(seen.count("none"));
  EXPECT_EQ(seen.size(), 1u + 4u + 4u * 2u);
}

TEST_F(PowerCut, AWriteAcrossTwoPagesCanReachTheDiskWithOneOfThemOnly) {
  write_host_file(path("F"), std::string(2 * kPageBytes, 'a'));
  write_host_file(path("G"), "g");
  PowerCutHost power(posix_host(), dir(), "boot");
  HostCallsScope scope(power);
  const int fd = host().open(path("F").c_str(), O_RDWR, 0);
  ASSERT_GE(fd, 0);
  put(fd, kPageBytes - 1, "xy");                 // the last byte of page 0, the first of page 1
  put(fd, 2 * kPageBytes, "z");                  // page 2, lengthening the file
  host().close(fd);
  const int other = host().open(path("G").c_str(), O_RDWR | O_TRUNC, 0);
  ASSERT_GE(other, 0);
  put(other, 0, "G");
  host().close(other);
  std::string all(2 * kPageBytes, 'a');
  all[kPageBytes - 1] = 'x';
  all[kPageBytes] = 'y';
  all += 'z';
  std::string first_only = all, second_only = all;
  first_only[kPageBytes] = 'a';
  second_only[kPageBytes - 1] = 'a';
  using Disk = std::map<std::string, std::string>;
  EXPECT_EQ(power.disk_losing_page("F", 1), (Disk{{"F", first_only}, {"G", "G"}}));
  EXPECT_EQ(power.disk_losing_page("F", 0), (Disk{{"F", second_only}, {"G", "G"}}));
  // A page past the length at the last sync reads as zeros when lost; the length stays.
  std::string without_tail = all;
  without_tail.back() = '\0';
  EXPECT_EQ(power.disk_losing_page("F", 2), (Disk{{"F", without_tail}, {"G", "G"}}));
  // A page never written: everything is kept.
  EXPECT_EQ(power.disk_losing_page("F", 3), power.disk_after_cut(kKeepEverything));
  EXPECT_EQ(power.disk_losing_page("G", 0), (Disk{{"F", all}, {"G", "g"}}));
  EXPECT_TRUE(power.unmodelled().empty());
}

TEST_F(PowerCut, NamesChangeInOrderAndOnlyADirectorySyncMakesThemDurable) {
  write_host_file(path("A"), "a");
  PowerCutHost power(posix_host(), dir(), "boot");
  HostCallsScope scope(power);
  int fd = create("T");
  ASSERT_GE(fd, 0);
  put(fd, 0, "t");
  ASSERT_EQ(host().fsync(fd), 0);    // its bytes are durable, its name is not
  host().close(fd);
  ASSERT_EQ(host().rename(path("T").c_str(), path("A").c_str()), 0);
  ASSERT_EQ(host().unlink(path("A").c_str()), 0);
  using Disk = std::map<std::string, std::string>;
  EXPECT_EQ(power.disk_after_cut(kKeepNothing), (Disk{{"A", "a"}}));
  EXPECT_EQ(power.disk_after_cut(kKeepEverything), (Disk{}));
  std::set<Disk> seen;
  for (std::uint32_t seed = 2; seed < 60; ++seed) seen.insert(power.disk_after_cut(seed));
  // The prefixes: nothing, T made, T put in A's place, A gone. Never A gone with T still there.
  EXPECT_EQ(seen, (std::set<Disk>{{{"A", "a"}}, {{"A", "a"}, {"T", "t"}}, {{"A", "t"}}, {}}));
  fd = create("N");
  ASSERT_GE(fd, 0);
  host().close(fd);
  sync_directory();
  for (std::uint32_t seed : {kKeepNothing, kKeepEverything, 5u})
    EXPECT_EQ(power.disk_after_cut(seed), (Disk{{"N", ""}}));
  EXPECT_TRUE(power.unmodelled().empty());
}

TEST_F(PowerCut, TheCutStopsTheChildAtTheArmedChangeAndLeavesTheModelsDisk) {
  write_host_file(path("F"), "old");
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    PowerCutHost power(posix_host(), dir(), "boot-in-child");
    power.arm(3, kKeepNothing);
    HostCallsScope scope(power);
    if (host_boot_id() != "boot-in-child") _exit(2);
    const int fd = host().open(path("F").c_str(), O_RDWR, 0);
    if (host().pwrite(fd, "new", 3, 0) != 3) _exit(3);   // change 1
    if (host().fsync(fd) != 0) _exit(4);                 // change 2
    (void)host().pwrite(fd, "NEWER", 5, 0);              // change 3: the power goes first
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kPowerCutStatus);
  EXPECT_EQ(read_host_file(path("F")), "new");
}

}  // namespace
}  // namespace vx::test
