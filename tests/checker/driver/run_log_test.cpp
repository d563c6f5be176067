// The run log on disk: DOS text translation, appending, exclusive use with a single try, and
// the worked example of docs/vextrel-log.md byte for byte.
#include "checker/driver/run_log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sstream>

#include "checker/driver/log_entries.h"
#include "checker/scan/dearchive_reason.h"
#include "tests/support/temp_drive.h"

namespace vx::test {
namespace {

// The first double-quoted C string after `marker` in a docs page, with its escapes undone.
std::string quoted_after(const std::string& page, const std::string& marker) {
  std::ifstream in(std::string(VX_SOURCE_DIR) + "/docs/" + page);
  std::stringstream s;
  s << in.rdbuf();
  const std::string text = s.str();
  const std::size_t at = text.find(marker);
  EXPECT_NE(at, std::string::npos) << marker;
  // The search starts behind the marker, so a quote within the marker is not taken for the opening
  // one; + 1 steps past that opening quote.
  std::size_t i = text.find('"', at + marker.size()) + 1;
  std::string out;
  for (; i < text.size() && text[i] != '"'; ++i) {
    if (text[i] != '\\') {
      out.push_back(text[i]);
      continue;
    }
    // Stepping over the backslash here keeps an escaped quote from ending the loop. Only r and n
    // are translated; any other escaped character, such as a quote or a backslash, stands for
    // itself.
    const char e = text[++i];
    out.push_back(e == 'r' ? '\r' : e == 'n' ? '\n' : e);
  }
  return out;
}

class RunLogFile : public TempDrive {};

TEST_F(RunLogFile, WorkedExampleOnDiskMatchesTheDocsPage) {
  RunLog log;
  ASSERT_TRUE(log.open("C:\\VEXTREL.LOG"));
  log.write(log_job_start({1996, 3, 7, 9, 5, 2}, "C:\\PCB\\UPLOAD\\NEWFILE.ZIP"));
  log.write(log_dupe_in_zip("C:\\PCB\\UPLOAD\\NEWFILE.ZIP", "README.TXT"));
  log.write(log_totals({12, 2, 1, 0}));
  log.write(log_exiting({1996, 3, 7, 9, 5, 4}));
  log.close();
  const std::string golden =
      quoted_after("vextrel-log.md", "and the file on disk, appended to an empty log, holds");
  // Without this check a log that stayed empty would match an empty quotation.
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(read_file("C:\\VEXTREL.LOG"), golden);
  // Only the line feed is translated, and it gets its CR even where one already precedes it: an
  // entry starting with CR LF lies on disk as CR CR LF.
  EXPECT_EQ(golden.substr(0, 3), "\r\r\n");
}

TEST(RunLogEntries, NotDearchivedExampleMatchesTheDocsPage) {
  EXPECT_EQ(log_dearchive_failed(dearchive_failure_reason(kAdapterRefused, false),
                                 "C:\\PCB\\UPLOAD\\NEWFILE.ARJ"),
            quoted_after("vextrel-log.md", "refuses a member named ..\\ESCAPE.TXT gives"));
}

TEST_F(RunLogFile, RunsAppendAndLineFeedsBecomeCrLf) {
  write_file("C:\\VEXTREL.LOG", "earlier run");
  RunLog log;
  ASSERT_TRUE(log.open("C:\\VEXTREL.LOG"));
  // LF CR turns into CR LF CR: the added CR goes before the line feed and the entry's own CR stays
  // behind it.
  log.write("\n\rCannot open: C:\\A.ZIP");
  log.write("\nC:\\B.ZIP: couldn't find central dir");
  log.close();
  EXPECT_EQ(read_file("C:\\VEXTREL.LOG"),
            "earlier run\r\n\rCannot open: C:\\A.ZIP\r\nC:\\B.ZIP: couldn't find central dir");
}

TEST_F(RunLogFile, ManyEntriesAllReachTheFileInOrderAlsoWithoutAClose) {
  std::string expected;
  {
    RunLog log;
    ASSERT_TRUE(log.open("C:\\VEXTREL.LOG"));
    // The text grows past three times kBuffer, so it cannot all be waiting in one buffer when the
    // log is destroyed; both the writes along the way and the last remainder are checked.
    for (int i = 0; expected.size() < 3 * RunLog::kBuffer + 100; ++i) {
      const std::string name = "C:\\PCB\\UPLOAD\\F" + std::to_string(i) + ".ZIP";
      log.write("\r\nDupe: " + name);
      expected += "\r\r\nDupe: " + name;
    }
  }   // the log goes without a close: what it gathered is still written
  EXPECT_EQ(read_file("C:\\VEXTREL.LOG"), expected);
}

TEST_F(RunLogFile, HeldByAnotherRunMeansNoLogAndNoWrites) {
  RunLog first, second;
  ASSERT_TRUE(first.open("C:\\VEXTREL.LOG"));
  EXPECT_FALSE(second.open("C:\\VEXTREL.LOG"));   // one try, no waiting
  EXPECT_FALSE(second.is_open());
  // Writing to a log that did not open is silently dropped, so callers need not ask is_open()
  // before each entry.
  second.write("\r\nnot written");
  first.write("\r\nfirst");
  first.close();
  EXPECT_EQ(read_file("C:\\VEXTREL.LOG"), "\r\r\nfirst");
  // A failed open leaves the object usable: the same RunLog succeeds once the first has closed the
  // file.
  EXPECT_TRUE(second.open("C:\\VEXTREL.LOG"));   // free again
}

TEST_F(RunLogFile, ALogThatCannotBeCreatedLeavesTheRunWithoutALog) {
  RunLog log;
  EXPECT_FALSE(log.open("C:\\NOSUCHDIR\\VEXTREL.LOG"));
  log.write("\r\nignored");
  log.close();
  // Opening does not create missing directories, and the write and close after the failure do
  // nothing.
  EXPECT_FALSE(exists("C:\\NOSUCHDIR"));
}

}  // namespace
}  // namespace vx::test
