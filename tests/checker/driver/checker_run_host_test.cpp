// The host profile's own rules of a run: host paths on the command line, in the
// configuration and in list files taken in their DOS form, one outside every drive an error
// report with status 3, and a program directory as long as the profile's paths allow.
#include <gtest/gtest.h>

#include <string>

#include "checker/driver/error_report.h"
#include "tests/checker/driver/checker_run_fixture.h"

namespace vx::test {
namespace {

class HostRun : public CheckerRun {
 protected:
  // The screen's rows joined (long texts wrap at column 80).
  std::string joined_screen() const {
    std::string text = screen();
    std::erase(text, '\n');
    return text;
  }
};

TEST_F(HostRun, HostPathsAreTakenInTheirDosForm) {
  write_file("C:\\PCB\\UPLOAD\\New File.TXT", "an upload named with a blank");
  const std::string upload = root() + "/PCB/UPLOAD/New File.TXT";
  EXPECT_EQ(run({"-a" + upload, root() + "/WORK/node 1/~DUP/"}), 0);
  EXPECT_EQ(read_file("C:\\NODE1\\VEXTREL.RES"), "Passed\r\n1\r\n0\r\n0\r\n0\r\n");
  EXPECT_NE(log_text().find(") Scanning C:\\PCB\\UPLOAD\\New File.TXT\r\n"), std::string::npos)
      << log_text();
  // The same upload as its DOS path is the same file, known now.
  EXPECT_EQ(run({"-aC:\\PCB\\UPLOAD\\New File.TXT"}), 2);
  EXPECT_NE(log_text().find("Dupe: C:\\PCB\\UPLOAD\\New File.TXT"), std::string::npos);
}

TEST_F(HostRun, AHostPathOutsideEveryDriveEndsTheRunWithStatusThree) {
  write_file("C:\\PCB\\UPLOAD\\A.TXT", "an upload");
  const struct {
    std::vector<std::string> args;
    const char* work;   // the configured Work
    const char* reported;
  } cases[] = {
      {{"-a/mnt/usb/NEW.ZIP"}, "C:\\~DUP1", "/mnt/usb/NEW.ZIP"},
      {{"/mnt/usb"}, "C:\\~DUP1", "/mnt/usb"},
      {{"-l/mnt/usb/AREAS.LST"}, "C:\\~DUP1", "/mnt/usb/AREAS.LST"},
      {{"-aC:\\PCB\\UPLOAD\\A.TXT", "/tmp/~DUP1"}, "C:\\~DUP1", "/tmp/~DUP1"},
      {{"-aC:\\PCB\\UPLOAD\\A.TXT"}, "/tmp/~DUP1", "/tmp/~DUP1"},
  };
  for (const auto& c : cases) {
    write_ini("", c.work);
    EXPECT_EQ(run(c.args), 3) << c.reported;
    EXPECT_NE(joined_screen().find(std::string("Error - Path ") + c.reported +
                                   " lies outside every drive that VEXTREL_DRIVES maps"),
              std::string::npos)
        << screen();
    EXPECT_FALSE(exists("C:\\VEXTREL\\DUPE.IDX")) << c.reported;
    EXPECT_FALSE(exists("C:\\NODE1\\VEXTREL.RES")) << c.reported;
  }
  EXPECT_EQ(kErrorReportStatus, 3);
}

TEST_F(HostRun, ListLinesInHostFormAreWalkedAndThoseOutsideEveryDrivePassedOver) {
  write_file("C:\\FILES\\GAMES\\G.TXT", "a game's text");
  write_file("C:\\NODE1\\AREAS.LST",
             root() + "/FILES/GAMES\r\n/mnt/cdrom/FILES\r\n" + root() + "/FILES/GAMES/\r\n");
  EXPECT_EQ(run({"-lAREAS.LST"}), 0);
  const std::string log = log_text();
  EXPECT_NE(log.find(") Scanned C:\\FILES\\GAMES Processed: 1  Dupes: 0"), std::string::npos) << log;
  EXPECT_NE(log.find("\r\nPath outside every drive: /mnt/cdrom/FILES\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(") Scanned C:\\FILES\\GAMES Processed: 2  Dupes: 1"), std::string::npos) << log;
}

// A board directory far longer than the DOS profile's paths: its store, log and
// configuration all have names of at most 255 characters.
TEST_F(HostRun, AProgramDirectoryAsLongAsThePathsAllowKeepsItsStore) {
  std::string dir = "C:\\";
  while (dir.size() + 41 < 230) dir += std::string(40, 'B') + "\\";   // 5 of them: 208
  dir += std::string(242 - dir.size(), 'V') + "\\";   // and "MORVAINE.INI": 255
  ASSERT_EQ(dir.size(), 243u);
  const std::string ini = read_file("C:\\VEXTREL\\MORVAINE.INI");
  write_file(dir + "MORVAINE.INI", ini);
  write_file("C:\\PCB\\UPLOAD\\A.TXT", "an upload");
  con = MemoryConsole();
  EXPECT_EQ(run_checker({dir + "VEXTREL", "-aC:\\PCB\\UPLOAD\\A.TXT"}, con), 0) << screen();
  EXPECT_TRUE(exists(dir + "DUPE.IDX"));
  EXPECT_TRUE(exists(dir + "VEXTREL.LOG"));
  EXPECT_EQ(read_file("C:\\NODE1\\VEXTREL.RES"), "Passed\r\n1\r\n0\r\n0\r\n0\r\n");
}

}  // namespace
}  // namespace vx::test
