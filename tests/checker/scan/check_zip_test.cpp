// check_zip: members counted and recorded from the central directory, screen and log lines.
#include "checker/scan/check_zip.h"

#include <gtest/gtest.h>

#include "checker/scan/check_file.h"
#include "tests/checker/scan/check_fixture.h"

namespace vx::test {
namespace {

// Runs check_zip on small stored archives and follows each member into the counters, the store,
// the log and the screen. Most tests call check_zip directly and place the cursor themselves where
// the screen matters, because member names are drawn from the cursor's column on. The last test
// goes through check_file, which writes the archive's name and the arrow first. Checking the same
// members twice within a test is what produces duplicates.
class CheckZip : public CheckFixture {};

// The same n and tag give the same names and data again, so a test can rebuild the list to look up
// what it stored. Another tag gives other data and so other signatures.
std::vector<ZipFixtureMember> numbered_members(int n, const std::string& tag) {
  std::vector<ZipFixtureMember> members;
  for (int i = 1; i <= n; ++i) {
    members.push_back({"MEMBER" + std::to_string(i) + ".TXT", tag + " member " + std::to_string(i)});
  }
  return members;
}

TEST_F(CheckZip, EighteenMembersAllCountedScreenShowsTheNinthAndEighteenth) {
  write_file("C:\\UP\\BIG.ZIP", make_zip(numbered_members(18, "big")));
  ScanContext ctx = context();
  con.gotoxy(20, kFileRow);   // where check_file leaves the cursor after "BIG.ZIP -> "
  EXPECT_EQ(check_zip(ctx, "C:\\UP\\BIG.ZIP", MODE_ANY), 0);
  EXPECT_EQ(counters, (ScanCounters{18, 0, 0, 0}));
  EXPECT_EQ(con.screen().row_text(10, 25, 26), "18");
  // Columns 20 to 76 are 57 cells: 12 for the name and 45 that must be blank, so nothing of an
  // earlier name remains.
  EXPECT_EQ(con.screen().row_text(8, 20, 76), "MEMBER18.TXT" + std::string(45, ' '));
  // The cursor is back at its starting column, so that the next member's name is drawn over this
  // one and not behind it.
  EXPECT_EQ(con.wherex(), 20);
  EXPECT_EQ(con.wherey(), kFileRow);
  for (const ZipFixtureMember& m : numbered_members(18, "big")) {
    EXPECT_EQ(stored(reference_crc32(m.data)),
              std::vector<std::int32_t>{static_cast<std::int32_t>(m.data.size())})
        << m.name;
  }
}

TEST_F(CheckZip, NinthValueShownAfterNineMembers) {
  // The tenth member is counted but not drawn, so the screen stays at the ninth.
  write_file("C:\\UP\\NINE.ZIP", make_zip(numbered_members(10, "nine")));
  ScanContext ctx = context();
  con.gotoxy(30, kFileRow);
  EXPECT_EQ(check_zip(ctx, "C:\\UP\\NINE.ZIP", MODE_ANY), 0);
  EXPECT_EQ(con.screen().row_text(10, 25, 25), "9");
  EXPECT_EQ(con.screen().row_text(8, 30, 40), "MEMBER9.TXT");
}

TEST_F(CheckZip, KnownMembersAreDuplicatesAndLoggedWithTheArchive) {
  const std::vector<ZipFixtureMember> members = {
      {"README.TXT", "read me first"}, {"SETUP.EXE", "a setup program"}, {"DIR/", ""}};
  write_file("C:\\UP\\OLD.ZIP", make_zip(members));
  write_file("C:\\UP\\NEW.ZIP", make_zip({members[0], members[1], {"OTHER.DOC", "more"}, members[2]}));
  ScanContext ctx = context();
  // This pass fills the store; the check of NEW.ZIP below depends on it.
  EXPECT_EQ(check_zip(ctx, "C:\\UP\\OLD.ZIP", MODE_PATH), 0);
  EXPECT_EQ(counters, (ScanCounters{3, 0, 0, 0}));   // no exes in a database build
  EXPECT_EQ(stored(0), std::vector<std::int32_t>{0});   // the directory entry (0, 0) once
  counters = {};
  EXPECT_EQ(check_zip(ctx, "C:\\UP\\NEW.ZIP", MODE_ANY), 0);
  // Of the four members only OTHER.DOC is new. README.TXT, SETUP.EXE and the directory entry are
  // known, and SETUP.EXE is the one executable in both executable counters.
  EXPECT_EQ(counters, (ScanCounters{4, 1, 3, 1}));
  EXPECT_EQ(log_text(),
            "\r\nDupe: C:\\UP\\NEW.ZIP -> README.TXT\r\nDupe: C:\\UP\\NEW.ZIP -> SETUP.EXE"
            "\r\nDupe: C:\\UP\\NEW.ZIP -> DIR/");
  EXPECT_EQ(con.screen().row_text(11, 22, 22), "3");
}

TEST_F(CheckZip, AStoredNameEndsAtItsFirstNul) {
  // As the C string it once was: the extension that counts is the one before the NUL, and
  // the log and the screen show the name up to it, member after member.
  const std::string cut = std::string("SETUP.EXE") + '\0' + "X.TXT";
  const std::vector<ZipFixtureMember> members = {{cut, "one"}, {"A.TXT", "two"}, {cut, "three"}};
  write_file("C:\\UP\\NUL.ZIP", make_zip(members));
  ScanContext ctx = context();
  EXPECT_EQ(check_zip(ctx, "C:\\UP\\NUL.ZIP", MODE_ANY), 0);
  // The two cut names count as executables. Judged by their full length they would end in TXT and
  // the second counter would be 0.
  EXPECT_EQ(counters, (ScanCounters{3, 2, 0, 0}));
  counters = {};
  EXPECT_EQ(check_zip(ctx, "C:\\UP\\NUL.ZIP", MODE_ANY), 0);
  EXPECT_EQ(counters, (ScanCounters{3, 2, 3, 2}));
  // The "\r" belongs to the start of the next log line, so finding it right after SETUP.EXE shows
  // that the name stops there.
  EXPECT_NE(log_text().find("Dupe: C:\\UP\\NUL.ZIP -> SETUP.EXE\r"), std::string::npos) << log_text();
  EXPECT_EQ(log_text().find("X.TXT"), std::string::npos) << log_text();
}

TEST_F(CheckZip, ArchiveWithACommentIsFound) {
  // The comment puts the end record 22 + 5000 = 5022 bytes before the end of the file, so looking
  // only at the last 22 bytes would miss it.
  write_file("C:\\UP\\C.ZIP", make_zip(numbered_members(2, "comment"), std::string(5000, 'c')));
  ScanContext ctx = context();
  EXPECT_EQ(check_zip(ctx, "C:\\UP\\C.ZIP", MODE_ANY), 0);
  EXPECT_EQ(counters.processed, 2);
}

TEST_F(CheckZip, NoCentralDirectoryIsLoggedInADatabaseBuildOnly) {
  write_file("C:\\UP\\FAKE.ZIP", "this is no zip archive at all, only text that is long enough");
  write_file("C:\\UP\\EMPTY.ZIP", make_zip({}));   // 22 bytes: too short for the search
  ScanContext ctx = context();
  EXPECT_EQ(check_zip(ctx, "C:\\UP\\FAKE.ZIP", MODE_ANY), 1);
  EXPECT_EQ(check_zip(ctx, "C:\\UP\\FAKE.ZIP", MODE_ARCHIVE_ONLY), 1);
  EXPECT_EQ(log_text(), "");
  EXPECT_EQ(check_zip(ctx, "C:\\UP\\FAKE.ZIP", MODE_PATH), 1);
  EXPECT_EQ(check_zip(ctx, "C:\\UP\\EMPTY.ZIP", MODE_PATH), 1);
  // A file that cannot be opened is logged in MODE_ANY too, unlike a missing central directory,
  // and its line starts with "\n\r" instead of "\n".
  EXPECT_EQ(check_zip(ctx, "C:\\UP\\MISSING.ZIP", MODE_ANY), 1);
  EXPECT_EQ(log_text(),
            "\nC:\\UP\\FAKE.ZIP: couldn't find central dir\nC:\\UP\\EMPTY.ZIP: couldn't find central dir"
            "\n\rCannot open: C:\\UP\\MISSING.ZIP");
  EXPECT_EQ(counters, ScanCounters{});
}

TEST_F(CheckZip, ThroughCheckFileTheNameAndArrowComeFirst) {
  write_file("C:\\UP\\PACK.ZIP", make_zip(numbered_members(9, "arrow")));
  ScanContext ctx = context();
  // Nine members are the fewest that bring a member name to the screen. The name and arrow take
  // columns 11 to 22, so the member starts at 23.
  EXPECT_EQ(check_file(ctx, "C:\\UP\\PACK.ZIP", kFileColumn, MODE_ANY), 0);
  EXPECT_EQ(con.screen().row_text(8, 11, 33), "PACK.ZIP -> MEMBER9.TXT");
  // The archive itself gets no signature.
  EXPECT_EQ(counters.processed, 9);
}

}  // namespace
}  // namespace vx::test
