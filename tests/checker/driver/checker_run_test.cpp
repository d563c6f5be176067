// The checker from start to exit status on the memory console, C: mapped to a temporary
// directory: usage, configuration check, error reports, verdict, list runs.
#include "checker/driver/checker_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "checker/database/dupe_db.h"
#include "checker/database/store_check.h"
#include "checker/driver/error_report.h"
#include "checker/driver/program_text.h"
#include "checker/profile.h"
#include "platform/directory_mark.h"
#include "tests/checker/driver/checker_run_fixture.h"
#include "tests/support/zip_builder.h"

namespace vx::test {
namespace {

TEST_F(CheckerRun, UsageWithoutArgumentsRemovesAnOldResultsFile) {
  write_file("C:\\NODE1\\VEXTREL.RES", "Passed\r\n");
  EXPECT_EQ(run({}), 0);
  EXPECT_FALSE(exists("C:\\NODE1\\VEXTREL.RES"));
  EXPECT_EQ(con.screen().row_text(2), program_banner() + std::string(80 - program_banner().size(), ' '));
  EXPECT_EQ(con.screen().row_text(4, 1, 6), "Usage:");
  const std::string last = "workdir is the empty directory which Vextrel can use for temporary files";
  EXPECT_EQ(con.screen().row_text(23, 1, static_cast<int>(last.size())), last);
  EXPECT_EQ(con.screen().at(1, 4).fg, color::light_gray);
  EXPECT_EQ(con.screen().at(1, 4).bg, color::black);
}

TEST_F(CheckerRun, ConfigurationErrorWritesNoLog) {
  for (const char* ini : {"missing", "[Vextrel]\r\nVersion=Vextrel 1.\r\n"}) {
    if (std::string(ini) == "missing") {
      std::filesystem::remove(host_path("C:\\VEXTREL\\MORVAINE.INI"));
    } else {
      write_file("C:\\VEXTREL\\MORVAINE.INI", ini);
    }
    EXPECT_EQ(run({"C:\\PCB"}), kErrorReportStatus);
    EXPECT_NE(screen().find("\n" + program_banner() + "\n\nError - MORVAINE.INI is old or missing, please run KELVANTO\n"),
              std::string::npos)
        << screen();
    EXPECT_FALSE(exists("C:\\VEXTREL\\VEXTREL.LOG"));
    EXPECT_FALSE(exists("C:\\VEXTREL\\DUPE.IDX"));
  }
}

TEST_F(CheckerRun, VerdictFailedGivesStatusTwoAndTheResultsFile) {
  write_file("C:\\FILES\\KNOWN.TXT", "a file the board carries");
  ASSERT_EQ(run({"C:\\FILES"}), 0);
  EXPECT_FALSE(exists("C:\\NODE1\\VEXTREL.RES"));
  write_file("C:\\PCB\\UPLOAD\\KNOWN.TXT", "a file the board carries");
  EXPECT_EQ(run({"-aC:\\PCB\\UPLOAD\\KNOWN.TXT", "C:\\~DUP1\\"}), 2);
  EXPECT_EQ(read_file("C:\\NODE1\\VEXTREL.RES"), "Failed\r\n1\r\n0\r\n1\r\n0\r\n");
  const std::string log = log_text();
  const std::size_t job = log.find(") Scanning C:\\PCB\\UPLOAD\\KNOWN.TXT\r\nDupe: C:\\PCB\\UPLOAD\\KNOWN.TXT"
                                   "\r\nProcessed: 1  Dupes: 1 Exes: 0 Dupes: 0\r\n(");
  EXPECT_NE(job, std::string::npos) << log;
  EXPECT_EQ(log.substr(log.size() - 9), ") Exiting");
  // The closing screen: the banner on a cleared screen.
  EXPECT_EQ(screen(), "\n" + program_banner() + "\n");
}

TEST_F(CheckerRun, WorkDirectoryIsClearedAtStart) {
  write_file("C:\\~DUP1\\LEFT\\OVER.TXT", "from an interrupted run");
  ASSERT_EQ(mark_directory("C:\\~DUP1"), DosError::ok);   // one the checker made
  write_file("C:\\PCB\\UPLOAD\\NEW.TXT", "new upload");
  EXPECT_EQ(run({"-aC:\\PCB\\UPLOAD\\NEW.TXT"}), 0);
  EXPECT_FALSE(exists("C:\\~DUP1"));
  EXPECT_EQ(read_file("C:\\NODE1\\VEXTREL.RES"), "Passed\r\n1\r\n0\r\n0\r\n0\r\n");
}

// A job argument with nothing after its letter, as "vextrel -a C:\\FILES" gives it: the usage
// text, as for no arguments, and nothing cleared, read or opened, above all not the next
// argument taken for a work directory.
TEST_F(CheckerRun, AJobArgumentWithNothingAfterItsLetterShowsTheUsage) {
  write_file("C:\\FILES\\AREA.TXT", "a file area");
  write_file("C:\\~DUP1\\LEFT.TXT", "a leftover of the checker's own");
  ASSERT_EQ(mark_directory("C:\\~DUP1"), DosError::ok);
  for (const char* job : {"-a", "-A", "-f", "-d", "-l", "-L", "-f-d", ""}) {
    for (const bool second : {true, false}) {
      write_file("C:\\NODE1\\VEXTREL.RES", "Passed\r\n");
      std::vector<std::string> args{job};
      if (second) args.emplace_back("C:\\FILES");
      EXPECT_EQ(run(args), kErrorReportStatus) << job;
      EXPECT_EQ(con.screen().row_text(4, 1, 6), "Usage:") << job;
      EXPECT_FALSE(exists("C:\\NODE1\\VEXTREL.RES")) << job;
      EXPECT_EQ(read_file("C:\\FILES\\AREA.TXT"), "a file area") << job;
      EXPECT_TRUE(exists("C:\\~DUP1\\LEFT.TXT")) << job;
      EXPECT_FALSE(exists("C:\\VEXTREL\\VEXTREL.LOG")) << job;
      EXPECT_FALSE(exists("C:\\VEXTREL\\DUPE.IDX")) << job;
    }
  }
}

// A work directory that is not the checker's to clear ends the run at start-up with the
// report, which says why, in the log too; nothing is deleted and nothing is checked.
TEST_F(CheckerRun, AWorkDirectoryNotTheCheckersEndsTheRunAndDeletesNothing) {
  write_file("C:\\PCB\\UPLOAD\\NEW.TXT", "an upload");
  write_file("C:\\~DUP1\\OLD\\LEFT.TXT", "a leftover of an earlier build, unmarked");
  ASSERT_EQ(symlink(host_path("C:\\PCB").c_str(), host_path("C:\\TOPCB").c_str()), 0);
  const struct {
    const char* ini_work;   // nullptr: the configured C:\~DUP1
    const char* work_argument;   // nullptr: none
    const char* reported;
    const char* why;
  } cases[] = {
      {nullptr, "C:\\VEXTREL", "C:\\VEXTREL", "it holds the program directory"},
      {"C:\\PCB", nullptr, "C:\\PCB", "it holds the job's path C:\\PCB\\UPLOAD\\NEW.TXT"},
      {nullptr, "C:\\NODE1\\", "C:\\NODE1", "it holds the current directory"},
      {nullptr, "C:\\", "C:", "a drive's root is never a work directory"},
      {nullptr, "C:\\TOPCB", "C:\\TOPCB", "it is a file or a link, not a directory"},
      {nullptr, nullptr, "C:\\~DUP1", "it is not empty and the checker did not make it"},
  };
  for (const auto& c : cases) {
    write_ini("", c.ini_work ? c.ini_work : "C:\\~DUP1");
    std::filesystem::remove(host_path("C:\\VEXTREL\\VEXTREL.LOG"));
    std::vector<std::string> args{"-aC:\\PCB\\UPLOAD\\NEW.TXT"};
    if (c.work_argument) args.emplace_back(c.work_argument);
    EXPECT_EQ(run(args), kErrorReportStatus) << c.reported;
    const std::string report = std::string("Work directory ") + c.reported +
                               " cannot be cleared\nNothing was deleted: " + c.why + "\n";
    EXPECT_NE(screen().find("Error - " + report), std::string::npos) << screen();
    const std::string log = log_text();
    EXPECT_EQ(log.rfind(std::string("\r\nWork directory ") + c.reported +
                            " cannot be cleared\r\nNothing was deleted: " + c.why + "\r\n(",
                        0),
              0u)
        << log;
    EXPECT_EQ(log.substr(log.size() - 9), ") Exiting");
    EXPECT_FALSE(exists("C:\\NODE1\\VEXTREL.RES"));
    EXPECT_EQ(read_file("C:\\PCB\\UPLOAD\\NEW.TXT"), "an upload");
    EXPECT_TRUE(exists("C:\\~DUP1\\OLD\\LEFT.TXT"));
    EXPECT_TRUE(exists("C:\\VEXTREL\\MORVAINE.INI"));
    EXPECT_FALSE(exists("C:\\VEXTREL\\DUPE.IDX"));   // the store was never opened
  }
}

std::int16_t fail_create(ScanContext&, std::string_view, const ArchiverDef&) { return -4; }
std::int16_t fail_clear(ScanContext&, std::string_view, const ArchiverDef&) { return -3; }
std::int16_t not_found(ScanContext&, std::string_view, const ArchiverDef&) { return -1; }
std::int16_t too_long(ScanContext&, std::string_view, const ArchiverDef&) { return -2; }
std::int16_t strange(ScanContext&, std::string_view, const ArchiverDef&) { return -7; }

TEST_F(CheckerRun, ANegativeJobResultEndsWithTheReportAndTheStoreClosed) {
  write_file("C:\\PCB\\UPLOAD\\UP.ARJ", "an archive of an external type");
  const struct {
    DearchiveFn fn;
    const char* text;
  } cases[] = {{fail_create, "Work directory C:\\~DUP1 cannot be created"},
               {fail_clear, "Work directory C:\\~DUP1 cannot be cleared"},
               {not_found, "Dearchiver program not found"},
               {too_long, "Dearchiver name or command line too long"},
               {strange, "Unknown error"}};
  for (const auto& c : cases) {
    EXPECT_EQ(run({"-aC:\\PCB\\UPLOAD\\UP.ARJ"}, c.fn), kErrorReportStatus);
    EXPECT_NE(screen().find(std::string("Error - ") + c.text), std::string::npos) << screen();
    const std::string log = log_text();
    EXPECT_NE(log.find(std::string("\r\n") + c.text + "\r\n("), std::string::npos) << log;
    EXPECT_EQ(log.substr(log.size() - 9), ") Exiting");
    // The store was closed by the report: it opens again at once.
    DupeDatabase db;
    ASSERT_EQ(dupe_db_open("C:\\VEXTREL\\DUPE", db, 'w'), 0);
    dupe_db_close(db);
  }
}

TEST_F(CheckerRun, AListRunEndsWithTheLastEntrysResult) {
  write_file("C:\\A\\X.ARJ", "x");
  write_file("C:\\B\\Y.TXT", "y");
  write_file("C:\\NODE1\\LAST.LST", "C:\\B\r\nC:\\A\r\n");
  write_file("C:\\NODE1\\FIRST.LST", "C:\\A\r\nC:\\B\r\n");
  EXPECT_EQ(run({"-lLAST.LST"}, fail_clear), 253);
  EXPECT_EQ(screen(), "\n" + program_banner() + "\n");   // no error report
  EXPECT_EQ(run({"-lFIRST.LST"}, fail_clear), 0);
  EXPECT_EQ(run({"-lLAST.LST"}, not_found), 255);
  EXPECT_FALSE(exists("C:\\NODE1\\VEXTREL.RES"));
}

TEST_F(CheckerRun, ListLinesOverTheLimitArePassedOverWhole) {
  const std::string long_line = "C:\\" + std::string(kProfile.list_line_max, 'Z');
  write_file("C:\\ZZ\\F.TXT", "must not be walked through a cut line");
  write_file("C:\\NODE1\\L.LST", long_line + "\r\n\r\n   \r\nC:\\ZZ\\   \r\n");
  EXPECT_EQ(run({"-lL.LST"}), 0);
  const std::string log = log_text();
  EXPECT_NE(log.find("\r\nPath too long: " + long_line + "\r\n("), std::string::npos) << log;
  EXPECT_NE(log.find(") Scanned C:\\ZZ\\ Processed: 1  Dupes: 0  Exes: 0  ExeDupes: 0"),
            std::string::npos) << log;
  EXPECT_EQ(log.find("Scanned C:\\ZZZ"), std::string::npos);
}

TEST_F(CheckerRun, MissingListFile) {
  EXPECT_EQ(run({"-lNOSUCH.LST"}), kErrorReportStatus);
  EXPECT_NE(screen().find("Error - Cannot access file containing list of directories to scan"),
            std::string::npos);
  EXPECT_EQ(log_text(), "\r\nCannot access file containing list of directories to scan");
  DupeDatabase db;
  ASSERT_EQ(dupe_db_open("C:\\VEXTREL\\DUPE", db, 'w'), 0);
  dupe_db_close(db);
}

TEST_F(CheckerRun, ArgumentsOverTheLimitAreRefusedNeverCut) {
  const std::string long_path = "C:\\" + std::string(kProfile.path_max - 2, 'P');
  EXPECT_EQ(run({"-a" + long_path}), kErrorReportStatus);
  const std::string joined = [&] {
    std::string t = screen();
    std::erase(t, '\n');
    return t;
  }();
  EXPECT_NE(joined.find("Error - Path longer than " + std::to_string(kProfile.path_max) +
                        " characters: " + long_path),
            std::string::npos)
      << screen();
  EXPECT_EQ(run({"-aC:\\X.TXT", "C:\\" + std::string(kProfile.path_max, 'W')}), kErrorReportStatus);
  EXPECT_NE(screen().find("Error - Path longer than"), std::string::npos);
  // A fourth argument: the work directory argument is ignored, the configured one used.
  EXPECT_EQ(run({"-aC:\\X.TXT", "C:\\" + std::string(kProfile.path_max, 'W'), "extra"}), 1);
}

std::int16_t crowd_then_fail(ScanContext& ctx, std::string_view, const ArchiverDef&) {
  for (std::uint32_t k = 50; k < 60; ++k) dupe_db_insert(ctx.database, k << 26, 1);
  return -3;
}

TEST_F(CheckerRun, UploadWhoseMembersCrowdOneBucketIsCheckedAndLoggedOncePerRun) {
  // 60 members whose CRCs share their low 26 bits (k << 26), as a central directory may claim
  // them: 50 are stored, the directory stops at 2^16 entries (not 2^27), the rest are not
  // stored, and the log says so once per run.
  std::vector<ZipEntry> members;
  for (std::uint32_t k = 0; k < 60; ++k) {
    ZipEntry member("M" + std::to_string(k) + ".TXT", "");
    member.crc = k << 26;
    member.size = 100 + k;
    members.push_back(member);
  }
  write_file("C:\\PCB\\UPLOAD\\CROWD.ZIP", build_zip(members).bytes);
  write_file("C:\\PCB\\UPLOAD\\UP.ARJ", "an archive of an external type");
  const std::string line = "\r\nDatabase directory limit reached, signatures not stored";
  EXPECT_EQ(run({"-aC:\\PCB\\UPLOAD\\CROWD.ZIP"}), 0);
  EXPECT_NE(log_text().find(line + "\r\nProcessed: 60  Dupes: 0 Exes: 0 Dupes: 0\r\n("), std::string::npos)
      << log_text();
  EXPECT_EQ(run({"-aC:\\PCB\\UPLOAD\\CROWD.ZIP"}), 2);   // 50 of the 60 known
  const std::string log = log_text();
  EXPECT_NE(log.find(line + "\r\nProcessed: 60  Dupes: 50 Exes: 0 Dupes: 0\r\n("), std::string::npos) << log;
  std::size_t lines = 0;
  for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++lines;
  EXPECT_EQ(lines, 2u);

  // A run that ends in the error report says so too, before the error's line: here a
  // dearchiver double that stores what an archive of crowding members would, then fails.
  EXPECT_EQ(run({"-aC:\\PCB\\UPLOAD\\UP.ARJ"}, crowd_then_fail), kErrorReportStatus);
  const std::string reported = log_text().substr(log.size());
  EXPECT_NE(reported.find(line + "\r\nWork directory C:\\~DUP1 cannot be cleared\r\n("), std::string::npos)
      << reported;

  auto bytes = [&](const char* name) {
    const std::string text = read_file(std::string("C:\\VEXTREL\\") + name);
    return std::vector<std::uint8_t>(text.begin(), text.end());
  };
  const StoreBytes store{bytes("DUPE.IDX"), bytes("DUPE.IXX"), bytes("DUPE.IZX")};
  EXPECT_EQ(store.ixx.size(), 4u << 16);
  const CheckResult check = verify_store(store);
  EXPECT_TRUE(check.ok) << check.message;
  EXPECT_EQ(check.facts.keys, 50);
}

TEST_F(CheckerRun, NoLogForUploadsWithoutLogUploads) {
  write_file("C:\\VEXTREL\\MORVAINE.INI",
             "[Vextrel]\r\nVersion=Vextrel 1.0\r\nLogUploads=No\r\nLogDupes=Yes\r\n");
  write_file("C:\\PCB\\UPLOAD\\U.TXT", "upload");
  EXPECT_EQ(run({"-aC:\\PCB\\UPLOAD\\U.TXT"}), 0);
  EXPECT_EQ(run({"-aC:\\PCB\\UPLOAD\\U.TXT"}), 0);   // limits missing: 100, every upload passes
  EXPECT_EQ(read_file("C:\\NODE1\\VEXTREL.RES"), "Passed\r\n1\r\n0\r\n1\r\n0\r\n");
  EXPECT_EQ(run({"-aC:\\PCB\\UPLOAD\\MISSING.TXT"}), 1);
  EXPECT_FALSE(exists("C:\\VEXTREL\\VEXTREL.LOG"));
}

// The store deleted to be rebuilt, its journal left behind: the next run sets the journal
// aside (never applied to the new store), says so once in its log, and checks against the
// store it makes anew; with no log open, only the setting aside.
TEST_F(CheckerRun, AJournalLeftBesideADeletedStoreIsSetAsideAndLoggedOnce) {
  write_file("C:\\FILES\\KNOWN.TXT", "a file the board carries");
  ASSERT_EQ(run({"C:\\FILES"}), 0);
  ASSERT_TRUE(exists("C:\\VEXTREL\\DUPE.JNL"));   // the clean close's journal, with its record
  const std::string journal = read_file("C:\\VEXTREL\\DUPE.JNL");
  for (const char* name : {"DUPE.IDX", "DUPE.IXX", "DUPE.IZX"})
    std::filesystem::remove(host_path(std::string("C:\\VEXTREL\\") + name));
  std::filesystem::remove(host_path("C:\\VEXTREL\\VEXTREL.LOG"));
  write_file("C:\\PCB\\UPLOAD\\KNOWN.TXT", "a file the board carries");
  EXPECT_EQ(run({"-aC:\\PCB\\UPLOAD\\KNOWN.TXT"}), 0);
  EXPECT_EQ(read_file("C:\\VEXTREL\\DUPE.J01"), journal);
  EXPECT_EQ(read_file("C:\\NODE1\\VEXTREL.RES"), "Passed\r\n1\r\n0\r\n0\r\n0\r\n");   // a new store
  EXPECT_EQ(run({"-aC:\\PCB\\UPLOAD\\KNOWN.TXT"}), 2);   // stored by the run before: known
  const std::string log = log_text();
  const std::string line = "\nJournal set aside, it does not belong to the store: C:\\VEXTREL\\DUPE.J01";
  const std::size_t at = log.find(line);
  EXPECT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find("Journal set aside", at + line.size()), std::string::npos) << log;
  EXPECT_FALSE(exists("C:\\VEXTREL\\DUPE.J02"));

  write_file("C:\\PCB\\UPLOAD\\NEW.TXT", "a file the board does not carry yet");
  EXPECT_EQ(run({"-aC:\\PCB\\UPLOAD\\NEW.TXT"}), 0);   // stores it: a journal stands again
  ASSERT_TRUE(exists("C:\\VEXTREL\\DUPE.JNL"));
  write_file("C:\\VEXTREL\\MORVAINE.INI",
             "[Vextrel]\r\nVersion=Vextrel 1.0\r\nLogUploads=No\r\nPercentALL=80\r\nPercentEXE=75\r\n");
  std::filesystem::remove(host_path("C:\\VEXTREL\\VEXTREL.LOG"));
  for (const char* name : {"DUPE.IDX", "DUPE.IXX", "DUPE.IZX"})
    std::filesystem::remove(host_path(std::string("C:\\VEXTREL\\") + name));
  EXPECT_EQ(run({"-aC:\\PCB\\UPLOAD\\KNOWN.TXT"}), 0);
  EXPECT_TRUE(exists("C:\\VEXTREL\\DUPE.J02"));
  EXPECT_EQ(read_file("C:\\VEXTREL\\DUPE.J01"), journal) << "an earlier one is never overwritten";
  EXPECT_FALSE(exists("C:\\VEXTREL\\VEXTREL.LOG"));
}

}  // namespace
}  // namespace vx::test
