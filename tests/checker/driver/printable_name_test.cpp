// Names from an upload reach the log and the screen with their control bytes as "?".
#include "checker/driver/printable_name.h"

#include <gtest/gtest.h>

#include "checker/driver/log_entries.h"
#include "checker/driver/progress_screen.h"
#include "checker/driver/run_error.h"
#include "tests/support/docs_golden.h"

namespace vx {
namespace {

// The member name of the forged-log upload: a line break, two forged entries, an escape
// sequence that clears a terminal and a bell.
const std::string kForger = "B.TXT\r\n(T) Exiting\r\nPassed\x1b[2J\x07";
const std::string kShown = "B.TXT?" "?(T) Exiting?" "?Passed?[2J?";   // split: no trigraphs

TEST(PrintableName, EveryControlByteAndDeleteBecomeAQuestionMark) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string name = std::string("A") + static_cast<char>(byte) + "B";
    const bool control = byte < 0x20 || byte == 0x7F;
    const std::string want = control ? "A?B" : name;
    EXPECT_EQ(printable_name(name), want) << "byte " << byte;
    EXPECT_EQ(screen_safe(name), want) << "byte " << byte;
  }
  EXPECT_EQ(printable_name(kForger), kShown);
  // Code page letters (here "ÄRGER.TXT" and "Ç" in code page 437) keep their bytes.
  EXPECT_EQ(printable_name("\x8ERGER.TXT\x80"), "\x8ERGER.TXT\x80");
  EXPECT_EQ(printable_name(""), "");
}

// Every log entry that holds a name stays one line: its own leading line break, then no
// control byte at all.
TEST(PrintableName, EveryLogEntryWithANameStaysOneLine) {
  const DosDateTime t{1996, 3, 7, 9, 5, 2};
  const struct {
    std::string entry;
    std::string want;
  } cases[] = {
      {log_job_start(t, kForger), "\r\n(3-7-1996 9:05:02) Scanning " + kShown},
      {log_list_start(t, kForger), "\r\n(3-7-1996 9:05:02) Scanning list " + kShown},
      {log_list_entry_done(t, kForger), "\r\n(3-7-1996 9:05:02) Scanned " + kShown},
      {log_cannot_open(kForger), "\r\nCannot open: " + kShown},
      {log_cannot_open_archive(kForger), "\n\rCannot open: " + kShown},
      {log_no_central_dir(kForger), "\n" + kShown + ": couldn't find central dir"},
      {log_dupe(kForger), "\r\nDupe: " + kShown},
      {log_dupe_in_zip("C:\\UP\\X\x1b.ZIP", kForger), "\r\nDupe: C:\\UP\\X?.ZIP -> " + kShown},
      {log_not_dearchived(kForger),
       "\r\nNot dearchived, the name cannot go on a command line: " + kShown},
      {log_path_too_long(kForger), "\r\nPath too long: " + kShown},
  };
  for (const auto& c : cases) EXPECT_EQ(c.entry, c.want);
}

// The page's worked example: the entry as it reaches the disk, through the log's DOS text
// translation (each line feed written as CR LF).
TEST(PrintableName, TheForgedMemberOfTheLogPage) {
  const std::string entry = log_dupe_in_zip("C:\\PCB\\UPLOAD\\FORGED.ZIP", kForger);
  std::string on_disk;
  for (const char ch : entry) {
    if (ch == '\n') on_disk += '\r';
    on_disk += ch;
  }
  const std::string golden =
      test::golden_from_page(std::string(VX_SOURCE_DIR) + "/docs/vextrel-log.md", "forged-member");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(on_disk, golden);
}

TEST(PrintableName, TheErrorReportShowsAndLogsTheNameTheSameWay) {
  const RunErrorText text = run_error_text(ERR_PATH_TOO_LONG, kForger);
  EXPECT_EQ(text.screen.find_first_of("\r\n\x1b\x07"), std::string::npos) << text.screen;
  EXPECT_NE(text.screen.find(kShown), std::string::npos) << text.screen;
  EXPECT_EQ(text.log, "\r\n" + text.screen);
  EXPECT_EQ(run_error_text(ERR_WORKDIR_CLEAR, "C:\\~DUP\x07").screen,
            "Work directory C:\\~DUP? cannot be cleared");
}

}  // namespace
}  // namespace vx
