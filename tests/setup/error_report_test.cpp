// The error report: the screen it leaves and the exit status.
#include "setup/error_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vx::setup {
namespace {

// Writes each error report to a memory console and compares the whole screen, the colours, the
// cursor and the returned status. Every case of the table starts on a console left in a bad state,
// with old text, a blue background and a hidden cursor, so the report has to put these right
// itself. The expected rows are joined into one string, which means that leftover text anywhere on
// the screen fails the comparison. The drive setting error has a test of its own that checks only
// its status and text.
struct Case {
  int number;
  // The low 8 bits of the negative number, that is 256 plus the number for these cases: -1 gives
  // 255 and -8 gives 248.
  int status;
  std::vector<std::string> rows;   // the screen from row 1, as the headless console prints it
};

TEST(ReportError, WritesTitleCauseAndRemedyAndReturnsTheLow8Bits) {
  // The first row is empty, so the title stands on row 2. Reports -5 and -8 contain the full path
  // from the state, while -3 names the file without a directory. Number -7 has no text of its own
  // and gets the general report, which repeats the number.
  const Case cases[] = {
      {-1, 255,
       {"", "Execution Error: -1", "Path to work directory exceeds 60 bytes", "",
        "Cause:  The default work directory path contains more than 80",
        "        characters.  The Vextrel directory is under too many subdirectories", "",
        "Remedy: Put Vextrel in a directory less 'deep' (closer to the",
        "        root directory.  Note- this limitation is NOT imposed by Vextrel,",
        "        rather, DOS does not allow paths longer than 60 characters!"}},
      {-2, 254,
       {"", "Execution Error: -2", "Internal processing error, pointers lost!", "",
        "Cause:  An unanticipated error occurred corrupting KELVANTOs internal",
        "        data structures.", "",
        "Remedy: Run KELVANTO again.  If the problem persists (or if it can be",
        "        recreated, please contact the author."}},
      {-3, 253,
       {"", "Execution Error: -3", "Error writing MORVAINE.INI or MORVAINE.IN~", "",
        "Cause: An attempt to write to or read from MORVAINE.INI or the temporary",
        "        file MORVAINE.IN~ failed or was denied.", "",
        "Remedy: Verify that a MORVAINE.IN~ does not exist and that MORVAINE.INI",
        "        is not protected from writing or in use.  Run SETUP again.  If the",
        "        problem persists with no apparent cause, please contact the author."}},
      {-8, 248,
       {"", "Execution Error: -8", "Error opening C:\\BBS\\MORVAINE.INI for output.", "",
        "Cause:  The data file could not be opened for output.  The file may be",
        "        locked in some way, or the session executing KELVANTO may not have",
        "        access rights to the file.", "",
        "Remedy: If a file of the same name exists in the Vextrel directory,",
        "        make sure it is not hidden, system, or read-only, or if problem",
        "        persists, delete the file."}},
      {-4, 252,
       {"", "Execution Error: -4", "Error changing PCBTEST.BAT to run Vextrel", "",
        "Cause:  MORVAINE.INI was saved, but PCBTEST.BAT could not be read, or its",
        "        copy PCBTEST.OLD or the new PCBTEST.BAT could not be written.  The",
        "        batch file is as it was: it may not pass uploads through Vextrel.", "",
        "Remedy: Verify that PCBTEST.BAT is not in use, that neither it nor PCBTEST.OLD",
        "        is read-only and that the disk is not full.  Run KELVANTO again."}},
      {-5, 251,
       {"", "Execution Error: -5", "Stray Ctrl-Z in C:\\BBS\\MORVAINE.INI", "",
        "Cause:  The file holds a Ctrl-Z (an end-of-file mark) with more text after",
        "        it.  DOS programs stop reading at a Ctrl-Z, so a save would lose that",
        "        text.  Nothing was saved.", "",
        "Remedy: Remove the stray Ctrl-Z with a text editor, keeping the text after",
        "        it, and run KELVANTO again."}},
      {-7, 249,
       {"", "Execution Error: -7", "Unrecognized error: -7.", "",
        "Cause:  An unanticipated error occurred (in fact this message should be",
        "        completely unreachable, unless I forgot to include an error message",
        "        for some error I had trapped.  If this error can be recreated,",
        "        please report it to the author.  Also note the error number."}},
  };
  for (const Case& c : cases) {
    // A new console for each case keeps the rows and the cursor of one report out of the next.
    MemoryConsole con;
    con.textmode();
    con.textbackground(color::blue);
    con.cputs("old screen");
    // The cursor is hidden here because the field editors leave it so when they finish; the report
    // must bring it back.
    con.set_cursor_type(CursorShape::hidden);
    SetupState state;
    // Reports -5 and -8 print this path, so the expected rows above have to change along with it.
    state.ini_path = "C:\\BBS\\MORVAINE.INI";
    EXPECT_EQ(report_error(con, c.number, state), c.status) << c.number;
    std::string expected;
    // The console's text ends each row with a line break, the last one included, and leaves out
    // the empty rows below the report.
    for (const std::string& row : c.rows) expected += row + "\n";
    EXPECT_EQ(con.screen().text(), expected) << c.number;
    // Column 1 of row 2 holds the first letter of the title, since row 1 is empty.
    EXPECT_EQ(con.screen().at(1, 2).fg, color::white);
    EXPECT_EQ(con.screen().at(1, 2).bg, color::black);
    // The old text covered ten cells and the report leaves row 1 empty, so this cell shows the
    // colour of the clearing itself. Clearing while blue was still set would leave it blue.
    EXPECT_EQ(con.screen().at(40, 1).bg, color::black);   // cleared
    EXPECT_EQ(con.cursor_type(), CursorShape::normal);
    // "\r\n\n" after the message: the cursor is two rows below its last line, at column 1.
    EXPECT_EQ(con.cursor_row(), static_cast<int>(c.rows.size()) + 2);
    // As an example, report -1 has 10 rows, so the cursor ends on row 12 in this column.
    EXPECT_EQ(con.cursor_column(), 1);
  }
}

// A drive setting that cannot be used, found before anything is read: error -6, status 250.
TEST(ReportError, TheDriveSettingHasAnErrorOfItsOwn) {
  MemoryConsole con;
  con.textmode();
  // A default state is enough, because this text names the environment variable and not the path
  // of the settings file. The status is 256 - 6 = 250.
  EXPECT_EQ(report_error(con, kErrorDrives, SetupState{}), 250);
  // The leading line break stands for the empty first row, as in the table of the other reports.
  EXPECT_EQ(con.screen().text(),
            "\nExecution Error: -6\nDrive setting VEXTREL_DRIVES cannot be used\n\n"
            "Cause:  An entry of VEXTREL_DRIVES is not of the form L=DIR or L:=DIR, a\n"
            "        drive letter is mapped twice, or the current directory lies outside\n"
            "        every mapped drive.  The error output names the entry or directory.\n\n"
            "Remedy: Correct VEXTREL_DRIVES (for example C=/srv/bbs;D:=/mnt/cd), or\n"
            "        unset it to map C: to the host root, and start KELVANTO in the\n"
            "        Vextrel directory on a mapped drive.\n");
}

}  // namespace
}  // namespace vx::setup
