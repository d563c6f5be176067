// The external-archive branch of the DOS profile with a stand-in for the program runner that
// "unpacks" by writing into the work directory: the order of its steps, what is walked and
// counted, the results, and that nothing an archive put there leads out of the directory.
#include "checker/scan/dearchive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "checker/driver/printable_name.h"
#include "checker/scan/check_file.h"
#include "checker/scan/shell_execute.h"
#include "platform/host_calls.h"
#include "tests/checker/scan/check_fixture.h"

namespace vx::test {
namespace {

struct Stand {
  bool found = true;
  std::uint16_t result = 0;
  int runs = 0;
  std::string program, arguments;
  bool work_dir_existed = false;
  bool timed_out = false;         // what the launcher says of the last run
  std::function<void()> unpack;   // what the "dearchiver" leaves behind
  std::function<bool()> work_dir_exists;
} g;

bool stand_find(std::string_view) { return g.found; }
std::uint16_t stand_run(const DearchiveCommand& command) {
  ++g.runs;
  g.program = command.program;
  g.arguments = command.arguments;
  g.work_dir_existed = g.work_dir_exists();
  if (g.unpack) g.unpack();
  return g.result;
}
bool stand_timed_out() { return g.timed_out; }
const ShellLauncher kStand{stand_find, stand_run, stand_timed_out};

std::int16_t dearchive_through_stand(ScanContext& ctx, std::string_view path, const ArchiverDef& a) {
  return dearchive_with(ctx, path, a, kStand);
}

class Dearchive : public CheckFixture {
 protected:
  void SetUp() override {
    CheckFixture::SetUp();
    g = Stand{};
    g.work_dir_exists = [this] { return exists("C:\\~DUP1"); };
    ArchiverDef& a = config.archivers[0];
    a.dearchiver = "ARJ.EXE";
    a.dearchivecommand = "x";
    a.dearchiveparms = "-y";
    write_file("C:\\PCB\\UPLOAD\\UP.ARJ", "the archive itself is never read by the checker");
  }
  std::int16_t check_upload(const std::string& path = "C:\\PCB\\UPLOAD\\UP.ARJ") {
    ScanContext ctx = context();
    ctx.dearchive = dearchive_through_stand;
    return check_file(ctx, path, kFileColumn, MODE_ANY);
  }
  const std::string zip_a = make_zip({{"M1.TXT", "member one"}, {"M2.EXE", "member two"}});
  const std::string zip_b = make_zip({{"N1.TXT", "member three"}});
};

TEST_F(Dearchive, ZipArchivesAmongTheUnpackedFilesAreCountedAndTheRestIsNot) {
  g.unpack = [this] {
    write_file("C:\\~DUP1\\A.ZIP", zip_a);
    write_file("C:\\~DUP1\\README.TXT", "a text that is never counted");
    write_file("C:\\~DUP1\\TOOL.EXE", "nor is this program");
  };
  EXPECT_EQ(check_upload(), 0);
  EXPECT_EQ(g.runs, 1);
  EXPECT_TRUE(g.work_dir_existed);
  EXPECT_EQ(g.program, "ARJ.EXE");
  EXPECT_EQ(g.arguments, "x C:\\PCB\\UPLOAD\\UP.ARJ -y C:\\~DUP1\\");
  EXPECT_EQ(counters, (ScanCounters{2, 1, 0, 0}));
  EXPECT_EQ(stored(reference_crc32("member one")), std::vector<std::int32_t>{10});
  EXPECT_TRUE(stored(reference_crc32("a text that is never counted")).empty());
  // The File: line shows the upload, an arrow, and the ZIP archive's name after it.
  const std::string file_line = "File: C:\\PCB\\UPLOAD\\UP.ARJ -> A.ZIP -> ";
  EXPECT_EQ(con.screen().row_text(8, 5, 4 + static_cast<int>(file_line.size())), file_line);
  EXPECT_FALSE(exists("C:\\~DUP1"));
  // The same upload again: every member known now.
  EXPECT_EQ(check_upload(), 0);
  EXPECT_EQ(counters, (ScanCounters{4, 2, 2, 1}));
}

TEST_F(Dearchive, SubdirectoriesAreWalkedOnlyWithRecurse) {
  g.unpack = [this] {
    write_file("C:\\~DUP1\\A.ZIP", zip_a);
    write_file("C:\\~DUP1\\SUB\\B.ZIP", zip_b);
  };
  for (bool recurse : {false, true}) {
    config.Recurse = recurse;
    counters = {};
    EXPECT_EQ(check_upload(), 0);
    EXPECT_EQ(counters.processed, recurse ? 3 : 2) << recurse;
    EXPECT_FALSE(exists("C:\\~DUP1")) << recurse;
  }
}

TEST_F(Dearchive, ADearchiverThatFailsGetsNothingWalkedAndResultZero) {
  g.unpack = [this] { write_file("C:\\~DUP1\\A.ZIP", zip_a); };
  for (std::uint16_t failure : {0x0001, 0x0002, 0x0100, 0x0103, 0x0209, 0x030A}) {
    g.result = failure;
    EXPECT_EQ(check_upload(), 0) << failure;
    EXPECT_EQ(counters, ScanCounters{}) << failure;
    EXPECT_FALSE(exists("C:\\~DUP1")) << failure;
  }
}

// Every dearchiving that gives nothing to count says why, in one entry per archive.
TEST_F(Dearchive, EveryFailedDearchivingLogsItsReason) {
  const struct {
    std::uint16_t result;
    bool timed_out;
    const char* reason;
  } cases[] = {
      {0x0001, false, "its dearchiver found no archive or no work directory in its arguments"},
      {0x0002, false, "its dearchiver refused an unsafe member"},
      {0x0003, false, "it is not an archive of its type"},
      {0x0004, false, "its dearchiver failed"},
      {0x0005, false, "the time limit ended its dearchiving"},
      {0x0109, true, "the time limit ended its dearchiving"},
      {0x0109, false, "the program runner gave 0109h"},   // SIGKILL from outside
      {0x0007, false, "its dearchiver ended with exit code 7"},
      {0x00FF, false, "its dearchiver ended with exit code 255"},
      {0x030A, false, "its command tail is over 126 characters"},
      {0x0101, false, "the program runner gave 0101h"},
      {0x020B, false, "the program runner gave 020Bh"},
      {0x0600, false, "the program runner gave 0600h"},
  };
  std::string expected;
  for (const auto& c : cases) {
    g.result = c.result;
    g.timed_out = c.timed_out;
    EXPECT_EQ(check_upload(), 0) << c.reason;
    expected += std::string("\r\nNot dearchived, ") + c.reason + ": C:\\PCB\\UPLOAD\\UP.ARJ";
  }
  EXPECT_EQ(log_text(), expected);
  // A clean run that finds nothing to count needs no reason.
  g.result = 0;
  EXPECT_EQ(check_upload(), 0);
  EXPECT_EQ(log_text(), expected);
}

// A dearchiver can end the whole run (status 255 when the swap cannot be read back): what the
// log gathered before it ran is on the disk by then.
TEST_F(Dearchive, TheLogIsWrittenOutBeforeTheDearchiverRuns) {
  log.write("\r\n(3-7-1996 9:05:02) Scanning C:\\PCB\\UPLOAD\\UP.ARJ");
  std::string on_disk;
  g.unpack = [&] { on_disk = read_file("C:\\VEXTREL\\VEXTREL.LOG"); };
  EXPECT_EQ(check_upload(), 0);
  EXPECT_EQ(on_disk, "\r\r\n(3-7-1996 9:05:02) Scanning C:\\PCB\\UPLOAD\\UP.ARJ");
}

TEST_F(Dearchive, NotFoundAndTooLongComeBackAndLeaveTheDirectoryForTheNextStart) {
  const struct {
    bool found;
    std::string program, parms;
    std::int16_t result;
  } cases[] = {
      {false, "ARJ.EXE", "-y", -1},
      {true, std::string(55, 'L') + ".EXE", "-y", -2},
      {true, "ARJ.EXE", std::string(170, 'p'), -2},
  };
  for (const auto& c : cases) {
    g.found = c.found;
    g.runs = 0;
    config.archivers[0].dearchiver = c.program;
    config.archivers[0].dearchiveparms = c.parms;
    EXPECT_EQ(check_upload(), c.result) << c.program;
    EXPECT_EQ(g.runs, 0);
    EXPECT_TRUE(exists("C:\\~DUP1")) << c.program;
    ASSERT_EQ(rmdir(host_path("C:\\~DUP1").c_str()), 0);
  }
}

TEST_F(Dearchive, AWorkDirectoryThatExistsAlreadyIsNeverUsed) {
  write_file("C:\\~DUP1\\FOREIGN.ZIP", zip_a);
  EXPECT_EQ(check_upload(), -4);
  EXPECT_EQ(g.runs, 0);
  EXPECT_EQ(counters, ScanCounters{});
  EXPECT_EQ(read_file("C:\\~DUP1\\FOREIGN.ZIP"), zip_a);
  config.archivers[0].extension = "ARJ";
  ScanContext ctx = context();
  ctx.work_dir = "C:\\NOSUCH\\DEEPER";   // its parent is missing: cannot be made
  ctx.dearchive = dearchive_through_stand;
  EXPECT_EQ(check_file(ctx, "C:\\PCB\\UPLOAD\\UP.ARJ", kFileColumn, MODE_ANY), -4);
}

// A host whose removal of the work directory fails, as a directory held by another process
// may fail to go.
class WorkDirStays : public ForwardingHostCalls {
 public:
  WorkDirStays() : ForwardingHostCalls(posix_host()) {}
  int rmdir(const char* path) override {
    const std::string p = path;
    if (p.size() >= 6 && p.compare(p.size() - 6, 6, "/~DUP1") == 0) {
      errno = EBUSY;
      return -1;
    }
    return inner().rmdir(path);
  }
};

TEST_F(Dearchive, AWorkDirectoryThatCannotBeClearedGivesMinusThree) {
  g.unpack = [this] { write_file("C:\\~DUP1\\A.ZIP", zip_a); };
  {
    WorkDirStays stays;
    HostCallsScope scope(stays);
    EXPECT_EQ(check_upload(), -3);
  }
  EXPECT_EQ(counters.processed, 2);   // walked before the clearing failed
  EXPECT_TRUE(exists("C:\\~DUP1"));
  EXPECT_FALSE(exists("C:\\~DUP1\\A.ZIP"));
}

// Links and second names put there by an archive: the walk never reads through them, their
// removal never changes what they name.
TEST_F(Dearchive, LinksAndSharedFilesAreNeitherReadNorChanged) {
  write_file("C:\\OUTSIDE\\SECRET.ZIP", zip_a);
  write_file("C:\\OUTSIDE\\SHARED.ZIP", zip_b);
  write_file("C:\\OUTSIDE\\DIR\\DEEP.ZIP", zip_b);
  ASSERT_EQ(chmod(host_path("C:\\OUTSIDE\\SHARED.ZIP").c_str(), 0444), 0);
  g.unpack = [this] {
    make_dir("C:\\~DUP1\\SUB");
    ASSERT_EQ(symlink(host_path("C:\\OUTSIDE\\SECRET.ZIP").c_str(), host_path("C:\\~DUP1\\S.ZIP").c_str()), 0);
    ASSERT_EQ(symlink(host_path("C:\\OUTSIDE\\DIR").c_str(), host_path("C:\\~DUP1\\D").c_str()), 0);
    ASSERT_EQ(link(host_path("C:\\OUTSIDE\\SHARED.ZIP").c_str(), host_path("C:\\~DUP1\\SUB\\H.ZIP").c_str()), 0);
    ASSERT_EQ(mkfifo(host_path("C:\\~DUP1\\F.ZIP").c_str(), 0644), 0);
  };
  config.Recurse = true;
  EXPECT_EQ(check_upload(), 0);
  EXPECT_EQ(counters, ScanCounters{});
  EXPECT_FALSE(exists("C:\\~DUP1"));
  EXPECT_EQ(read_file("C:\\OUTSIDE\\SECRET.ZIP"), zip_a);
  EXPECT_EQ(read_file("C:\\OUTSIDE\\DIR\\DEEP.ZIP"), zip_b);
  struct stat st {};
  ASSERT_EQ(stat(host_path("C:\\OUTSIDE\\SHARED.ZIP").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  EXPECT_EQ(st.st_nlink, 1u);
}

TEST_F(Dearchive, NamesThatCannotGoOnACommandLineAreCheckedAsPlainFiles) {
  const char* names[] = {"C:\\PCB\\UPLOAD\\A>B.ARJ", "C:\\PCB\\UPLOAD\\A|B.ARJ",
                         "C:\\PCB\\UPLOAD\\A B.ARJ", "C:\\PCB\\UPLOAD\\A\"B.ARJ",
                         "C:\\PCB\\UPLOAD\\A\tB.ARJ"};
  int n = 0;
  for (const char* name : names) {
    write_file(name, std::string("upload number ") + std::to_string(++n));
    EXPECT_EQ(check_upload(name), 0) << name;
    EXPECT_EQ(g.runs, 0) << name;
    EXPECT_EQ(counters.processed, n) << name;
    EXPECT_EQ(stored(reference_crc32("upload number " + std::to_string(n))).size(), 1u) << name;
  }
  const std::string log = log_text();
  for (const char* name : names) {
    EXPECT_NE(log.find("\r\nNot dearchived, the name cannot go on a command line: " + printable_name(name)),
              std::string::npos) << log;
  }
  EXPECT_FALSE(exists("C:\\~DUP1"));
}

}  // namespace
}  // namespace vx::test
