// The file check on real files, a real store, the run log and the memory console.
#include "checker/scan/check_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "checker/profile.h"
#include "checker/scan/shared_file.h"
#include "tests/checker/scan/check_fixture.h"

namespace vx::test {
namespace {

// Runs check_file on files of a temporary C: drive and compares what it returns with what it
// leaves behind: the counters, the sizes stored under a CRC, the log text and the console cells.
// The ScanContext refers to the fixture's own members, so a test can reset counters or change
// config between two calls and the next call sees it. The store keeps its entries through a test,
// and that is what turns a second check of the same bytes into a duplicate. Where the dearchiving
// matters, a test puts its own function into ctx.dearchive.
class CheckFile : public CheckFixture {};

TEST_F(CheckFile, NewThenKnownInEveryModeThatChecksPlainFiles) {
  const struct {
    ScanMode mode;
    bool exes_counted;
  } cases[] = {{MODE_PATH, false}, {MODE_DIRECTORY, true}, {MODE_ANY, true}};
  int n = 0;
  for (const auto& c : cases) {
    // Each mode gets its own path and its own bytes. With the same bytes the second round would
    // find the signature stored by the first and count a duplicate at once.
    const std::string path = "C:\\UP\\PROG" + std::to_string(++n) + ".EXE";
    const std::string bytes = "a program of mode " + std::to_string(c.mode);
    write_file(path, bytes);
    counters = {};
    ScanContext ctx = context();
    EXPECT_EQ(check_file(ctx, path, kFileColumn, c.mode), 0);
    EXPECT_EQ(counters, (ScanCounters{1, c.exes_counted ? 1 : 0, 0, 0})) << c.mode;
    EXPECT_EQ(stored(reference_crc32(bytes)), std::vector<std::int32_t>{static_cast<std::int32_t>(bytes.size())});
    EXPECT_EQ(check_file(ctx, path, kFileColumn, c.mode), 0);
    const int e = c.exes_counted ? 1 : 0;
    // The counters were not reset before the second check, so they add up: MODE_DIRECTORY ends at
    // {2, 2, 1, 1}, while MODE_PATH ends at {2, 0, 1, 0} because it leaves both executable
    // counters alone.
    EXPECT_EQ(counters, (ScanCounters{2, 2 * e, 1, e})) << c.mode;
    // Still one stored size: a duplicate is not inserted again.
    EXPECT_EQ(stored(reference_crc32(bytes)).size(), 1u);
  }
}

TEST_F(CheckFile, SameCrcOtherSizeIsNoDuplicateAndAddsTheSize) {
  const std::string bytes = "signature sample";
  write_file("C:\\UP\\S.TXT", bytes);
  const std::uint32_t crc = reference_crc32(bytes);
  // The store now holds 99999 under the CRC of a file that is 16 bytes long. A duplicate needs CRC
  // and size to agree, so the file counts as new and its 16 goes behind the existing size.
  dupe_db_insert(db, crc, 99999);
  ScanContext ctx = context();
  EXPECT_EQ(check_file(ctx, "C:\\UP\\S.TXT", kFileColumn, MODE_ANY), 0);
  EXPECT_EQ(counters.dupes, 0);
  EXPECT_EQ(stored(crc), (std::vector<std::int32_t>{99999, static_cast<std::int32_t>(bytes.size())}));
}

TEST_F(CheckFile, UnreadableAndEmptyFilesCountNothing) {
  write_file("C:\\UP\\EMPTY.TXT", "");
  ScanContext ctx = context();
  for (const char* path : {"C:\\UP\\EMPTY.TXT", "C:\\UP\\MISSING.TXT"}) {
    EXPECT_EQ(check_file(ctx, path, kFileColumn, MODE_ANY), 1) << path;
  }
  EXPECT_EQ(counters, ScanCounters{});
  // The CRC-32 of no bytes is 0, so an empty file that was recorded by mistake would turn up under
  // this key.
  EXPECT_EQ(stored(0), std::vector<std::int32_t>{});
  EXPECT_EQ(log_text(), "\r\nCannot open: C:\\UP\\EMPTY.TXT\r\nCannot open: C:\\UP\\MISSING.TXT");
}

// Returns 0 and leaves the counters alone, which is what the ARJ rows for MODE_ANY and MODE_PATH
// expect.
std::int16_t dealt_with_uncounted(ScanContext&, std::string_view, const ArchiverDef&) { return 0; }

// The order of the rows matters, because they share one store. The first row stores both members
// of A.ZIP, so the second finds two duplicates, one of them the executable M2.COM. A.ZIP in
// MODE_DIRECTORY is still new, since until then only its members had signatures. A.TXT is turned
// away with 1 in MODE_ARCHIVE_ONLY and not stored, so the MODE_ANY row after it counts it as new.
TEST_F(CheckFile, ModeTableForZipArchiverAndOtherFiles) {
  write_file("C:\\UP\\A.ZIP", make_zip({{"M1.TXT", "member one"}, {"M2.COM", "member two"}}));
  write_file("C:\\UP\\A.ARJ", "not really an arj archive");
  write_file("C:\\UP\\A.TXT", "a plain text");
  write_file("C:\\UP\\XZIP", "no dot: not a zip");
  write_file("C:\\UP\\XARJ", "no dot: still the archiver's extension");
  const struct {
    const char* path;
    ScanMode mode;
    int result;
    ScanCounters counters;
  } cases[] = {
      {"C:\\UP\\A.ZIP", MODE_ARCHIVE_ONLY, 0, {2, 1, 0, 0}},   // members checked
      {"C:\\UP\\A.ZIP", MODE_ANY, 0, {2, 1, 2, 1}},            // now known
      {"C:\\UP\\A.ZIP", MODE_PATH, 0, {2, 0, 2, 0}},
      {"C:\\UP\\A.ZIP", MODE_DIRECTORY, 0, {1, 0, 0, 0}},      // the archive as a plain file
      {"C:\\UP\\A.ARJ", MODE_ANY, 0, {0, 0, 0, 0}},            // passed over
      {"C:\\UP\\A.ARJ", MODE_PATH, 0, {0, 0, 0, 0}},
      {"C:\\UP\\A.ARJ", MODE_ARCHIVE_ONLY, 1, {0, 0, 0, 0}},
      {"C:\\UP\\A.ARJ", MODE_DIRECTORY, 0, {1, 0, 0, 0}},
      {"C:\\UP\\XARJ", MODE_ANY, 0, {0, 0, 0, 0}},
      {"C:\\UP\\A.TXT", MODE_ARCHIVE_ONLY, 1, {0, 0, 0, 0}},
      {"C:\\UP\\A.TXT", MODE_ANY, 0, {1, 0, 0, 0}},
      {"C:\\UP\\XZIP", MODE_ANY, 0, {1, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    // Only the counters start afresh for each row; the stored signatures stay.
    counters = {};
    ScanContext ctx = context();
    // The DOS and host profiles would run a dearchiver here (dearchive_dos_test.cpp,
    // dearchive_host_test.cpp); a stand-in that deals with the archive without counting
    // anything keeps the table the same for every profile.
    if (kProfile.dearchives) ctx.dearchive = dealt_with_uncounted;
    EXPECT_EQ(check_file(ctx, c.path, kFileColumn, c.mode), c.result) << c.path << " mode " << c.mode;
    EXPECT_EQ(counters, c.counters) << c.path << " mode " << c.mode;
  }
}

// A double for the external-archive branch: records what it was handed, returns a result.
std::string g_archive_seen;
// The -4 differs from the 0 and 1 that check_file returns elsewhere in these tests, so a caller
// that gets it has received this function's result unchanged.
std::int16_t fake_dearchive(ScanContext&, std::string_view path, const ArchiverDef& a) {
  g_archive_seen = std::string(path) + "|" + a.extension;
  return -4;
}

TEST_F(CheckFile, ExternalArchivesGoToTheDearchivingAndItsResultComesBack) {
  write_file("C:\\UP\\B.arj", "x");
  config.archiver_count = 2;
  // Matching ignores case, so both definitions fit B.arj. Their different spelling shows in the
  // recorded text which one was handed over: "|arj" is index 0.
  config.archivers[1].extension = "ARJ";   // the first matching definition decides
  config.archivers[0].extension = "arj";
  ScanContext ctx = context();
  ctx.dearchive = fake_dearchive;
  g_archive_seen.clear();
  EXPECT_EQ(check_file(ctx, "C:\\UP\\B.arj", kFileColumn, MODE_ANY), -4);
  EXPECT_EQ(g_archive_seen, "C:\\UP\\B.arj|arj");
  // Cleared again so that an empty string after the MODE_DIRECTORY call proves that the dearchiver
  // was not called.
  g_archive_seen.clear();
  EXPECT_EQ(check_file(ctx, "C:\\UP\\B.arj", kFileColumn, MODE_DIRECTORY), 0);
  EXPECT_EQ(g_archive_seen, "");
}

TEST_F(CheckFile, DuplicatesAreLoggedOnlyWithLogDupes) {
  write_file("C:\\UP\\D.TXT", "twice seen");
  ScanContext ctx = context();
  EXPECT_EQ(check_file(ctx, "C:\\UP\\D.TXT", kFileColumn, MODE_ANY), 0);
  EXPECT_EQ(check_file(ctx, "C:\\UP\\D.TXT", kFileColumn, MODE_ANY), 0);
  // The third check still counts as a duplicate, which makes two in all, but adds no second line
  // to the log.
  config.LogDupes = false;
  EXPECT_EQ(check_file(ctx, "C:\\UP\\D.TXT", kFileColumn, MODE_ANY), 0);
  EXPECT_EQ(counters.dupes, 2);
  EXPECT_EQ(log_text(), "\r\nDupe: C:\\UP\\D.TXT");
}

// The name is drawn for files 1 and 4, the count once three files are done. row_text takes the
// row, then the first and last column, both included: columns 17 to 76 are the 60 blanks compared
// below.
TEST_F(CheckFile, ScreenShowsEveryThirdNameAndCount) {
  for (int i = 1; i <= 4; ++i) write_file("C:\\UP\\F" + std::to_string(i) + ".TXT", "file " + std::to_string(i));
  ScanContext ctx = context();
  ASSERT_EQ(check_file(ctx, "C:\\UP\\F1.TXT", kFileColumn, MODE_ANY), 0);
  EXPECT_EQ(con.screen().row_text(8, 5, 20), "File: F1.TXT    ");   // the first file shows
  EXPECT_EQ(con.screen().row_text(10, 25, 25), " ");                // no count before 3
  ASSERT_EQ(check_file(ctx, "C:\\UP\\F2.TXT", kFileColumn, MODE_ANY), 0);
  ASSERT_EQ(check_file(ctx, "C:\\UP\\F3.TXT", kFileColumn, MODE_ANY), 0);
  EXPECT_EQ(con.screen().row_text(8, 11, 16), "F1.TXT");            // 2nd and 3rd not shown
  EXPECT_EQ(con.screen().row_text(10, 25, 25), "3");
  ASSERT_EQ(check_file(ctx, "C:\\UP\\F4.TXT", kFileColumn, MODE_ANY), 0);
  EXPECT_EQ(con.screen().row_text(8, 11, 16), "F4.TXT");
  ASSERT_EQ(check_file(ctx, "C:\\UP\\F4.TXT", kFileColumn, MODE_ANY), 0);
  EXPECT_EQ(con.screen().row_text(11, 22, 22), "1");                // dupes at every duplicate
  // The name row is blanked up to column 76 and the box edge stays.
  EXPECT_EQ(con.screen().row_text(8, 17, 76), std::string(60, ' '));
  // Unlike row_text, at takes the column before the row.
  EXPECT_EQ(con.screen().at(77, 8).ch, 0xB3);
}

TEST_F(CheckFile, AListedNameFromTheWalkIsShownWithoutASearch) {
  write_file("C:\\UP\\NAMED.TXT", "named by the walk");
  ScanContext ctx = context();
  // The name passed in differs in case from both the path and the file on disk, so its spelling on
  // the screen can only come from this argument.
  ASSERT_EQ(check_file(ctx, "C:\\UP\\NAMED.TXT", kFileColumn, MODE_ANY, "Named.Txt"), 0);
  EXPECT_EQ(con.screen().row_text(8, 11, 19), "Named.Txt");
  EXPECT_EQ(counters.processed, 1);
}

TEST_F(CheckFile, TheScreenShowsTheNameAsTheDirectoryListsIt) {
  write_file("C:\\UP\\lower.txt", "listed in lower case");
  ScanContext ctx = context();
  // No listed name is passed and the path is in upper case, so the lower case on the screen must
  // come from the directory entry.
  ASSERT_EQ(check_file(ctx, "C:\\UP\\LOWER.TXT", kFileColumn, MODE_ANY), 0);
  EXPECT_EQ(con.screen().row_text(8, 11, 19), "lower.txt");
}

}  // namespace
}  // namespace vx::test

namespace vx::test {
namespace {

// A store whose bucket file was cut while no run held it: the lookup cannot read it (-1).
TEST_F(CheckFile, ALookupThatCannotReadTheStoreIsLoggedAndComparesNothing) {
  write_file("C:\\UP\\L.TXT", "looked up in a broken store");
  write_file("C:\\UP\\L.ZIP", make_zip({{"M.TXT", "a member looked up in a broken store"}}));
  // Closed before the cut and opened again after it. Opening still succeeds on the shortened file,
  // so the damage first shows at a lookup.
  dupe_db_close(db);
  std::filesystem::resize_file(host_path("C:\\VEXTREL\\DUPE.IDX"), 1);
  ASSERT_EQ(dupe_db_open("C:\\VEXTREL\\DUPE", db, 'w'), 0);
  // Element 0 of a lookup is the number of sizes, or -1 when the read failed. If the cut had no
  // effect, the test stops here instead of checking a healthy store.
  ASSERT_EQ(dupe_db_lookup(db, reference_crc32("anything"))[0], -1) << "the store still reads";
  ScanContext ctx = context();
  EXPECT_EQ(check_file(ctx, "C:\\UP\\L.TXT", kFileColumn, MODE_ANY), 0);
  EXPECT_EQ(check_file(ctx, "C:\\UP\\L.ZIP", kFileColumn, MODE_ANY), 0);
  // A failed lookup does not fail the check: the plain file and the single ZIP member are both
  // counted as processed, neither as a duplicate, and each leaves one line in the log.
  EXPECT_EQ(counters, (ScanCounters{2, 0, 0, 0}));
  EXPECT_EQ(log_text(), "\r\nDatabase read access timeout\r\nDatabase read access timeout");
}

}  // namespace
}  // namespace vx::test
