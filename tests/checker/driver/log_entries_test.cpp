/*
 * Pins the exact bytes of the checker's log entries, which are built as plain strings from a time,
 * a name or the counters. Nothing is written to a file here. An entry carries its own leading line
 * break and no trailing one, so a log is made by appending entries, and running totals continue
 * the line before them.
 */
#include "checker/driver/log_entries.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

// Single-digit fields show which parts are padded: minute and second become "05" and "02", while
// month, day and hour stay "3", "7" and "9".
const DosDateTime kMorning{1996, 3, 7, 9, 5, 2};
const DosDateTime kEvening{2026, 12, 22, 23, 59, 9};

TEST(LogEntries, TimeStampIsMonthDayYearWithUnpaddedHour) {
  EXPECT_EQ(log_timestamp(kMorning), "(3-7-1996 9:05:02)");
  EXPECT_EQ(log_timestamp(kEvening), "(12-22-2026 23:59:09)");
  EXPECT_EQ(log_timestamp({2000, 1, 1, 0, 0, 0}), "(1-1-2000 0:00:00)");
}

TEST(LogEntries, EveryEntryHasItsLiteral) {
  const ScanCounters c{12, 2, 1, 0};
  const struct {
    // The leading breaks are not uniform: the archive that cannot be opened starts with LF CR, and
    // the missing central directory with LF alone. Both are compared byte for byte.
    std::string got, want;
  } cases[] = {
      {log_list_start(kMorning, "VEXTREL.LST"), "\r\n(3-7-1996 9:05:02) Scanning list VEXTREL.LST"},
      {log_list_entry_done(kEvening, "C:\\FILES"), "\r\n(12-22-2026 23:59:09) Scanned C:\\FILES"},
      {log_running_totals(c), " Processed: 12  Dupes: 1  Exes: 2  ExeDupes: 0"},
      {log_job_start(kMorning, "C:\\PCB\\UPLOAD\\NEWFILE.ZIP"),
       "\r\n(3-7-1996 9:05:02) Scanning C:\\PCB\\UPLOAD\\NEWFILE.ZIP"},
      {log_cannot_open("C:\\X.TXT"), "\r\nCannot open: C:\\X.TXT"},
      {log_cannot_open_archive("C:\\X.ZIP"), "\n\rCannot open: C:\\X.ZIP"},
      {log_no_central_dir("C:\\X.ZIP"), "\nC:\\X.ZIP: couldn't find central dir"},
      {log_dupe("C:\\X.TXT"), "\r\nDupe: C:\\X.TXT"},
      {log_dupe_in_zip("C:\\X.ZIP", "README.TXT"), "\r\nDupe: C:\\X.ZIP -> README.TXT"},
      {log_lookup_failure(), "\r\nDatabase read access timeout"},
      {log_journal_set_aside("C:\\VEXTREL\\DUPE.J01"),
       "\r\nJournal set aside, it does not belong to the store: C:\\VEXTREL\\DUPE.J01"},
      {log_totals(c), "\r\nProcessed: 12  Dupes: 1 Exes: 2 Dupes: 0"},
      {log_exiting(kMorning), "\r\n(3-7-1996 9:05:02) Exiting"},
  };
  for (const auto& e : cases) EXPECT_EQ(e.got, e.want);
}

TEST(LogEntries, TotalsAndRunningTotalsDifferInOrderAndSpacing) {
  // Four different values make a swapped counter visible. The exes are stored second but printed
  // third, and the last "Dupes:" of the totals is exe_dupes, here 4.
  const ScanCounters c{1, 2, 3, 4};   // processed, exes, dupes, exe_dupes
  EXPECT_EQ(log_totals(c), "\r\nProcessed: 1  Dupes: 3 Exes: 2 Dupes: 4");
  EXPECT_EQ(log_running_totals(c), " Processed: 1  Dupes: 3  Exes: 2  ExeDupes: 4");
}

TEST(LogEntries, WorkedExampleOfACheckingRun) {
  // Plain concatenation gives one entry per line because each of these four begins with CR LF.
  const std::string log = log_job_start(kMorning, "C:\\PCB\\UPLOAD\\NEWFILE.ZIP") +
                          log_dupe_in_zip("C:\\PCB\\UPLOAD\\NEWFILE.ZIP", "README.TXT") +
                          log_totals({12, 2, 1, 0}) + log_exiting({1996, 3, 7, 9, 5, 4});
  EXPECT_EQ(log,
            "\r\n(3-7-1996 9:05:02) Scanning C:\\PCB\\UPLOAD\\NEWFILE.ZIP"
            "\r\nDupe: C:\\PCB\\UPLOAD\\NEWFILE.ZIP -> README.TXT"
            "\r\nProcessed: 12  Dupes: 1 Exes: 2 Dupes: 0"
            "\r\n(3-7-1996 9:05:04) Exiting");
}

}  // namespace
}  // namespace vx
