/*
 * Turns an error number into a full-screen message and an exit status. report_error prepares the
 * screen, prints the number and the text that error_message builds for it, and returns the status;
 * ending the program is left to its caller. The state is only read, for the INI path that two of
 * the messages quote.
 */
#include "setup/error_report.h"

#include <cstdio>

#include "checker/driver/screen_roles.h"

namespace vx::setup {

// Each text starts and ends without a line break, because report_error writes the breaks around
// it. Inside, lines are parted by "\r\n" and the continuation lines are indented by hand to stand
// under the first.
std::string error_message(int number, const SetupState& state) {
  switch (number) {
    case -1:
      return "Path to work directory exceeds 60 bytes"
             "\r\n\r\nCause:  The default work directory path contains more than 80"
             "\r\n        characters.  The Vextrel directory is under too many subdirectories"
             "\r\n\r\nRemedy: Put Vextrel in a directory less 'deep' (closer to the"
             "\r\n        root directory.  Note- this limitation is NOT imposed by Vextrel,"
             "\r\n        rather, DOS does not allow paths longer than 60 characters!";
    case -2:
      return "Internal processing error, pointers lost!"
             "\r\n\r\nCause:  An unanticipated error occurred corrupting KELVANTOs internal"
             "\r\n        data structures."
             "\r\n\r\nRemedy: Run KELVANTO again.  If the problem persists (or if it can be"
             "\r\n        recreated, please contact the author.";
    case -3:
      return "Error writing MORVAINE.INI or MORVAINE.IN~"
             "\r\n\r\nCause: An attempt to write to or read from MORVAINE.INI or the temporary"
             "\r\n        file MORVAINE.IN~ failed or was denied."
             "\r\n\r\nRemedy: Verify that a MORVAINE.IN~ does not exist and that MORVAINE.INI"
             "\r\n        is not protected from writing or in use.  Run SETUP again.  If the"
             "\r\n        problem persists with no apparent cause, please contact the author.";
    // This text tells the user that MORVAINE.INI was saved, so it holds only while the INI file is
    // written before the batch file is changed.
    case -4:
      return "Error changing PCBTEST.BAT to run Vextrel"
             "\r\n\r\nCause:  MORVAINE.INI was saved, but PCBTEST.BAT could not be read, or its"
             "\r\n        copy PCBTEST.OLD or the new PCBTEST.BAT could not be written.  The"
             "\r\n        batch file is as it was: it may not pass uploads through Vextrel."
             "\r\n\r\nRemedy: Verify that PCBTEST.BAT is not in use, that neither it nor PCBTEST.OLD"
             "\r\n        is read-only and that the disk is not full.  Run KELVANTO again.";
    case -5:
      // Adjacent literals are joined at compile time; a + is needed only beside the path, which
      // makes the whole expression a std::string.
      return "Stray Ctrl-Z in " + state.ini_path +
             "\r\n\r\nCause:  The file holds a Ctrl-Z (an end-of-file mark) with more text after"
             "\r\n        it.  DOS programs stop reading at a Ctrl-Z, so a save would lose that"
             "\r\n        text.  Nothing was saved."
             "\r\n\r\nRemedy: Remove the stray Ctrl-Z with a text editor, keeping the text after"
             "\r\n        it, and run KELVANTO again.";
    // Reported before anything is read, so the text relies on nothing in `state` and sends the
    // user to the error output for the offending entry.
    case kErrorDrives:
      return "Drive setting VEXTREL_DRIVES cannot be used"
             "\r\n\r\nCause:  An entry of VEXTREL_DRIVES is not of the form L=DIR or L:=DIR, a"
             "\r\n        drive letter is mapped twice, or the current directory lies outside"
             "\r\n        every mapped drive.  The error output names the entry or directory."
             "\r\n\r\nRemedy: Correct VEXTREL_DRIVES (for example C=/srv/bbs;D:=/mnt/cd), or"
             "\r\n        unset it to map C: to the host root, and start KELVANTO in the"
             "\r\n        Vextrel directory on a mapped drive.";
    case -8:
      return "Error opening " + state.ini_path + " for output." +
             "\r\n\r\nCause:  The data file could not be opened for output.  The file may be"
             "\r\n        locked in some way, or the session executing KELVANTO may not have"
             "\r\n        access rights to the file."
             "\r\n\r\nRemedy: If a file of the same name exists in the Vextrel directory,"
             "\r\n        make sure it is not hidden, system, or read-only, or if problem"
             "\r\n        persists, delete the file.";
    // Numbers without a case, such as 0 or -7, end here, and the number is put into the text so
    // that it can be passed on.
    default:
      return "Unrecognized error: " + std::to_string(number) + "." +
             "\r\n\r\nCause:  An unanticipated error occurred (in fact this message should be"
             "\r\n        completely unreachable, unless I forgot to include an error message"
             "\r\n        for some error I had trapped.  If this error can be recreated,"
             "\r\n        please report it to the author.  Also note the error number.";
  }
}

int report_error(Console& con, int number, const SetupState& state) {
  // The full window comes first, since a page may have left a smaller one and clrscr clears only
  // the current window.
  con.window(1, 1, kScreenColumns, kScreenRows);
  // Set before clrscr, which fills the screen with the colors in force.
  set_colors(con, ScreenRole::error_report);
  con.clrscr();
  con.cprintf("\r\nExecution Error: %d\r\n", number);
  // Written with cputs, not cprintf: the message can hold the INI path, and a % in it would be
  // taken as a format.
  con.cputs(error_message(number, state));
  con.cputs("\r\n\n");
  // The program ends after this report, so the cursor must be left visible for whatever uses the
  // screen next.
  con.set_cursor_type(CursorShape::normal);
  // For numbers from -255 to -1 the mask gives 256 plus the number: -5 becomes 251. None of these
  // can come out as 0, which would read as success.
  return number & 0xFF;
}

}  // namespace vx::setup
