// The host profile's external-archive branch with real host programs as dearchivers: shell
// scripts that write down what they were given or put files into the work directory. The
// program is started directly, its arguments one by one, paths whole and in host form.
#include "checker/scan/dearchive.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "checker/scan/check_file.h"
#include "tests/checker/scan/check_fixture.h"

namespace vx::test {
namespace {

class HostDearchive : public CheckFixture {
 protected:
  void SetUp() override {
    CheckFixture::SetUp();
    ArchiverDef& a = config.archivers[0];
    a.dearchiver = "C:\\BIN\\UNPACK.EXE";
    a.dearchivecommand = "x";
    a.dearchiveparms = "-y  -n";
    write_file("C:\\PCB\\UPLOAD\\UP.ARJ", "the archive itself is never read by the checker");
  }
  void TearDown() override {
    unsetenv("VEXTREL_CHILD_TIMEOUT");
    CheckFixture::TearDown();
  }
  // C:\BIN\UNPACK.EXE as a shell script with this body.
  void dearchiver(const std::string& body) {
    write_file("C:\\BIN\\UNPACK.EXE", "#!/bin/sh\n" + body);
    ASSERT_EQ(chmod(host_path("C:\\BIN\\UNPACK.EXE").c_str(), 0755), 0);
  }
  std::int16_t check_upload(const std::string& path = "C:\\PCB\\UPLOAD\\UP.ARJ") {
    ScanContext ctx = context();
    return check_file(ctx, path, kFileColumn, MODE_ANY);
  }
  const std::string zip = make_zip({{"M1.TXT", "member one"}, {"M2.EXE", "member two"}});
};

TEST_F(HostDearchive, TheArgumentsArriveOneByOneWithTheirBlanksAsHostPaths) {
  dearchiver("for a in \"$@\"; do printf '%s\\n' \"$a\"; done >\"" + host_path("C:\\ARGS.TXT") +
             "\"\nexit 4\n");
  const char* names[] = {"C:\\PCB\\UPLOAD\\New File.ARJ", "C:\\PCB\\UPLOAD\\A>B.ARJ",
                         "C:\\PCB\\UPLOAD\\$(id) `x`.ARJ"};
  for (const char* name : names) {
    write_file(name, "an upload");
    EXPECT_EQ(check_upload(name), 0) << name;
    std::string upload = host_path(name);
    EXPECT_EQ(read_file("C:\\ARGS.TXT"),
              "x\n" + upload + "\n-y\n-n\n" + host_path("C:\\~DUP1") + "/\n") << name;
    EXPECT_FALSE(exists("C:\\~DUP1")) << name;
  }
  EXPECT_EQ(counters, ScanCounters{});   // exit code 4: nothing walked, the upload not counted
  EXPECT_EQ(log_text().find("cannot go on a command line"), std::string::npos) << log_text();
}

TEST_F(HostDearchive, TheZipArchivesItUnpacksAreCountedMemberByMember) {
  write_file("C:\\SRC\\INNER.ZIP", zip);
  dearchiver("last=; for a; do last=$a; done\ncp \"" + host_path("C:\\SRC\\INNER.ZIP") +
             "\" \"$last\"\necho 'not counted' >\"$last/README.TXT\"\n");
  EXPECT_EQ(check_upload(), 0);
  EXPECT_EQ(counters, (ScanCounters{2, 1, 0, 0}));
  EXPECT_FALSE(exists("C:\\~DUP1"));
  EXPECT_EQ(check_upload(), 0);
  EXPECT_EQ(counters, (ScanCounters{4, 2, 2, 1}));
  EXPECT_NE(log_text().find("Dupe: C:\\~DUP1\\INNER.ZIP -> M2.EXE"), std::string::npos) << log_text();
}

TEST_F(HostDearchive, WhatADearchivingThatGaveNothingEndedWithIsLogged) {
  const struct {
    std::string body;
    const char* reason;
  } cases[] = {
      {"exit 2\n", "its dearchiver refused an unsafe member"},
      {"exit 3\n", "it is not an archive of its type"},
      {"exit 9\n", "its dearchiver ended with exit code 9"},
      {"kill -SEGV $$\n", "its dearchiver's run gave 020Bh"},
  };
  std::string expected;
  for (const auto& c : cases) {
    dearchiver(c.body);
    EXPECT_EQ(check_upload(), 0) << c.reason;
    expected += std::string("\r\nNot dearchived, ") + c.reason + ": C:\\PCB\\UPLOAD\\UP.ARJ";
    EXPECT_FALSE(exists("C:\\~DUP1")) << c.reason;
  }
  // A DOS program (its "MZ" header) is no program the host can run.
  write_file("C:\\BIN\\UNPACK.EXE", std::string("MZ\x90\0\3\0\0\0", 8) + "a DOS program");
  ASSERT_EQ(chmod(host_path("C:\\BIN\\UNPACK.EXE").c_str(), 0755), 0);
  EXPECT_EQ(check_upload(), 0);
  expected += "\r\nNot dearchived, its dearchiver is not a program this host can run: "
              "C:\\PCB\\UPLOAD\\UP.ARJ";
  EXPECT_EQ(log_text(), expected);
  EXPECT_EQ(counters, ScanCounters{});
}

TEST_F(HostDearchive, ADearchiverNotFoundEndsTheJobWithMinusOne) {
  for (const char* program : {"C:\\BIN\\NOSUCH.EXE", "NOSUCH-DEARCHIVER.EXE", "/no/such/unpack"}) {
    config.archivers[0].dearchiver = program;
    EXPECT_EQ(check_upload(), -1) << program;
    EXPECT_TRUE(exists("C:\\~DUP1")) << program;   // left for the next start-up to clear
    ASSERT_EQ(rmdir(host_path("C:\\~DUP1").c_str()), 0);
  }
}

TEST_F(HostDearchive, TheTimeLimitEndsADearchiverThatHangs) {
  dearchiver("last=; for a; do last=$a; done\necho started >\"$last/PART.ZIP\"\nexec sleep 600\n");
  ASSERT_EQ(setenv("VEXTREL_CHILD_TIMEOUT", "1", 1), 0);
  EXPECT_EQ(check_upload(), 0);
  EXPECT_EQ(log_text(), "\r\nNot dearchived, the time limit ended its dearchiving: "
                        "C:\\PCB\\UPLOAD\\UP.ARJ");
  EXPECT_FALSE(exists("C:\\~DUP1"));
  EXPECT_EQ(counters, ScanCounters{});
}

// The dearchiver never reads the checker's input (a board's caller on the other end): its
// standard input is the null device.
TEST_F(HostDearchive, TheDearchiverReadsNothingOfTheCheckersInput) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "Y\n", 2), 2);
  close(fds[1]);
  const int saved = dup(0);
  ASSERT_GE(saved, 0);
  ASSERT_EQ(dup2(fds[0], 0), 0);
  close(fds[0]);
  dearchiver("if read answer; then echo \"read $answer\"; else echo nothing; fi >\"" +
             host_path("C:\\ANSWER.TXT") + "\"\nexit 4\n");
  const std::int16_t result = check_upload();
  dup2(saved, 0);
  close(saved);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(read_file("C:\\ANSWER.TXT"), "nothing\n");
}

}  // namespace
}  // namespace vx::test
