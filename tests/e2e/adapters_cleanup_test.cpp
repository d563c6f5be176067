// What an adapter does after its tool has run, tested with stand-in tools found first on
// PATH: whatever the tool left that is not a plain file or directory goes, a file with a
// second name (a hard link, possibly to a file outside) fails the run, a failing tool leaves
// nothing behind, and names that exist already in the work directory are never replaced.

#include "tests/e2e/adapter_fixture.h"

#include <cstdlib>

namespace vx::test {
namespace {

class AdapterCleanup : public AdapterTest {
 protected:
  // A stand-in for `unzip` that runs `body` (a shell script) in the directory it was asked to
  // extract into ("-d DIR", the last argument), then exits with `status`.
  void fake_unzip(const std::string& body, int status) {
    const fs::path script = fake_bin() / "unzip";
    write_host_file(script, "#!/bin/sh\nfor a; do dir=\"$a\"; done\ncd \"$dir\" || exit 9\n" +
                                body + "\nexit " + std::to_string(status) + "\n");
    fs::permissions(script, fs::perms::owner_all);
  }
  fs::path fake_bin() const { return tree() / "fakebin"; }

  const std::string archive = make_archive(kinds().front(), {{"README.TXT", "real member"}}, "UPLOAD");

  // The archive is made in the constructor, so that snapshots taken in a test include it.
  RunResult run_pkunzip(const std::string& child_timeout = "") {
    const KindInfo& k = kinds().front();
    const char* path = std::getenv("PATH");
    std::vector<std::pair<std::string, std::string>> env{
        {"PATH", fake_bin().string() + ":" + (path ? path : "/usr/bin:/bin")}};
    if (!child_timeout.empty()) env.emplace_back("VEXTREL_CHILD_TIMEOUT", child_timeout);
    return run_adapter(k, archive, 30, env);
  }
};

TEST_F(AdapterCleanup, LinksFifosAndSocketsLeftByTheToolAreRemoved) {
  fake_unzip("echo kept > KEPT.TXT\nmkdir -p DIR\nln -s '" + outside().string() +
                 "' DIR/LINK\nln -s /nonexistent DANGLING\nmkfifo PIPE\n",
             0);
  const auto before = outside_work();
  const RunResult run = run_pkunzip();
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(work_files(), (std::map<std::string, std::string>{{"kept.txt", "kept\n"}}));
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(work() / "DIR")));
  EXPECT_EQ(outside_work(), before);
}

TEST_F(AdapterCleanup, AHardLinkFailsTheRunAndTheOtherNameStaysAsItWas) {
  fake_unzip("echo kept > KEPT.TXT\nln '" + (outside() / "victim.txt").string() + "' VICTIM.TXT\n",
             0);
  const auto before = outside_work();
  const RunResult run = run_pkunzip();
  EXPECT_EQ(run.status, 2) << run.output;
  EXPECT_TRUE(work_empty());
  EXPECT_EQ(outside_work(), before);
}

// Started by the checker, everything an adapter starts is killed at the checker's time limit;
// an adapter run on its own carries the same limit, so that a tool that never ends is killed
// there too. The status says that the time limit ended it.
TEST_F(AdapterCleanup, AToolThatNeverEndsIsKilledAtTheTimeLimit) {
  const fs::path pid_file = tree() / "tool.pid";
  fake_unzip("echo $$ > '" + pid_file.string() + "'\necho half > HALF.TXT\nexec sleep 600\n", 0);
  const RunResult run = run_pkunzip("1");
  EXPECT_EQ(run.status, 5) << run.output;
  EXPECT_TRUE(work_empty());
  std::string pid_text = read_host_file(pid_file);
  ASSERT_FALSE(pid_text.empty());
  // A killed process may linger for a moment as a zombie until it is reaped; it no longer runs.
  // Its id may already serve another process, so only the tool's own command line counts.
  const std::string proc = "/proc/" + pid_text.substr(0, pid_text.find('\n'));
  const std::string stat = read_host_file(proc + "/stat");
  const std::size_t state = stat.rfind(')');
  const bool running = state != std::string::npos && state + 2 < stat.size() &&
                       stat[state + 2] != 'Z' && stat[state + 2] != 'X' &&
                       read_host_file(proc + "/cmdline") == std::string("sleep\0" "600\0", 10);
  EXPECT_FALSE(running) << "the tool still runs: " << stat;
}

TEST_F(AdapterCleanup, AFailingToolLeavesNothingBehind) {
  fake_unzip("echo half > HALF.TXT\nmkdir -p DEEP/DIR\nchmod 0 DEEP/DIR DEEP\n", 2);
  const RunResult run = run_pkunzip();
  EXPECT_EQ(run.status, 4) << run.output;
  EXPECT_TRUE(work_empty());
}

TEST_F(AdapterCleanup, ExtractedDirectoriesCanBeWalkedAndSetIdBitsGo) {
  fake_unzip("mkdir -p LOCKED\necho x > LOCKED/IN.TXT\nchmod 0 LOCKED\n"
             "echo y > SETID.EXE\nchmod 6755 SETID.EXE\n",
             0);
  const RunResult run = run_pkunzip();
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(work_files(),
            (std::map<std::string, std::string>{{"locked/in.txt", "x\n"}, {"setid.exe", "y\n"}}));
  const fs::perms perms = fs::status(work() / "SETID.EXE").permissions();
  EXPECT_EQ(perms & (fs::perms::set_uid | fs::perms::set_gid), fs::perms::none);
}

TEST_F(AdapterCleanup, ANameThatExistsInTheWorkDirectoryIsNeverReplaced) {
  write_host_file(work() / "README.TXT", "was here first");
  fake_unzip("echo new > README.TXT\necho other > OTHER.TXT\n", 0);
  const RunResult run = run_pkunzip();
  EXPECT_EQ(run.status, 4) << run.output;
  EXPECT_EQ(work_files(), (std::map<std::string, std::string>{{"readme.txt", "was here first"}}));
}

// One limit for the whole dearchiving: two listings that each take well under the limit but
// together more end the run at the limit, before anything is extracted.
TEST_F(AdapterCleanup, TheLimitHoldsForListingsAndExtractionTogether) {
  const fs::path script = fake_bin() / "zipinfo";
  write_host_file(script, "#!/bin/sh\nsleep 1.2\nexec /usr/bin/zipinfo \"$@\"\n");
  fs::permissions(script, fs::perms::owner_all);
  const RunResult run = run_pkunzip("2");
  EXPECT_EQ(run.status, 5) << run.output;
  EXPECT_TRUE(work_empty());
}

TEST_F(AdapterCleanup, AWorkDirectoryThatIsALinkIsRefused) {
  fs::remove_all(work());
  fs::create_directory_symlink(outside(), work());
  const auto before = tree_snapshot(outside());
  const KindInfo& k = kinds().back();
  const std::string archive = make_archive(k, {{"README.TXT", "text"}}, "UPLOAD");
  const RunResult run = run_adapter(k, archive);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_EQ(tree_snapshot(outside()), before);
}

}  // namespace
}  // namespace vx::test
