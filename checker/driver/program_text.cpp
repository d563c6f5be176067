/*
 * Assembles the program's fixed texts from the constants of the active profile, so that the
 * banner, the path limit and the exit statuses in the help agree with what the program does. The
 * usage text is for the console and comes in pieces that open with "\r\n"; the help text is one
 * string whose lines end in "\n". The banner is shared: the usage text opens with it, and the
 * error report and the title bar show it too.
 */
#include "checker/driver/program_text.h"

#include "checker/driver/error_report.h"
#include "checker/profile.h"
#include "platform/standard_options.h"

namespace vx {

namespace {

constexpr std::string_view kBannerProduct = "Morvaine Duplicate Monitor 1.05 ";

// The banner is written with "\r\n" after it: a banner of 80 characters would fill the row,
// move the cursor on by itself and leave an empty row behind it.
static_assert(kBannerProduct.size() + kProfile.name.size() + 2 + kCopyrightNotice.size() < 80,
              "the program banner must leave the last column of its row free");

}  // namespace

const std::string& program_banner() {
  // Built on the first call and kept for the rest of the program, so the returned reference stays
  // valid and callers need no copy.
  static const std::string banner = std::string(kBannerProduct) + std::string(kProfile.name) +
                                    ", " + std::string(kCopyrightNotice);
  return banner;
}

std::vector<std::string> usage_text_pieces() {
  // The pieces are meant to be written one after the other with nothing between them. One that
  // begins with "\r\n\n" leaves an empty row above it; the closing "\r\n" moves the cursor off the
  // last line of text.
  return {
      "\r\n" + program_banner(),
      "\r\n\nUsage:",
      "\r\n  VEXTREL {[path] [-lListPath] [-aFile] [-fFile] [-dDirectory]} [workdir]",
      "\r\n\nonly one of the parameters in {} may be used at a time",
      "\r\n\npath is the path (including subdirectories) to add to the database",
      "\r\n  i.e. C:\\",
      "\r\n\nListPath is the path of a file which contains a list of directories",
      "\r\n  to add to the database",
      "\r\n  i.e. VEXTREL.LST",
      "\r\n\nFile is the filename of a file to check/add to the database",
      "\r\n  -f records the file only if it is an internally recognized archive",
      "\r\n  -a check for internally and externally recognized archives, then",
      "\r\n  processes the file standalone if not an archive",
      "\r\n\nDirectory is a path which contains a set of files to be checked",
      "\r\n\nworkdir is the empty directory which Vextrel can use for temporary files",
      "\r\n",
  };
}

std::string help_text(std::string_view program) {
  // A std::string copy is needed because a string_view cannot be joined to text with "+".
  const std::string name(program);
  const std::string limit = std::to_string(kProfile.path_max);
  // Both choices inside this expression need their parentheses, since "+" binds more tightly than
  // "?:". The first adds the line on host paths only where the profile accepts them. The second
  // follows kErrorReportStatus: with 0, error reports are listed under status 0, otherwise under
  // 3, "not checked". A change to the statuses has to be made in both versions of the text.
  return "Usage: " + name + " JOB [WORKDIR]\n"
         "       " + name + " --help | --version\n"
         "Checks uploads against a database of the signatures (CRC-32 and size) of the board's\n"
         "files and of the members of its ZIP archives, and records what is new.\n"
         "\n"
         "JOB is one of:\n"
         "  PATH           add every file under PATH to the database\n"
         "  -lLISTFILE     the same for every directory listed in LISTFILE\n"
         "  -aFILE         check one upload and record it (a board's upload test)\n"
         "  -fFILE         check and record FILE only if it is a ZIP archive\n"
         "  -dDIRECTORY    check and record every file under DIRECTORY as a plain file\n"
         "WORKDIR replaces the configured work directory for this run (one per node).\n"
         "\n"
         "Paths are DOS paths of at most " + limit + " characters (C:\\PCB\\UPLOAD\\NEW.ZIP);\n" +
         (kProfile.host_paths
              ? "a path that begins with / is a host path, taken in its DOS form.\n"
              : "") +
         "VEXTREL_DRIVES maps drive letters to host directories (unset: C: is /).\n"
         "MORVAINE.INI, the database (DUPE.*) and VEXTREL.LOG live in the program directory:\n"
         "the board directory that holds the link the program was started through. The\n"
         "results file VEXTREL.RES is written in the current directory.\n"
         "\n" +
         (kErrorReportStatus == 0
              ? "Exit status: 0 passed, no verdict, usage text or an error report; 1 the upload could\n"
                "not be read (with -f: is no ZIP archive); 2 failed; 255 to 252 a list run whose last\n"
                "entry ended with an error.\n"
              : "Exit status: 0 passed or no verdict, or the usage text without arguments; 1 the\n"
                "upload could not be read (with -f: is no ZIP archive); 2 failed; 3 not checked: an\n"
                "error report, or the usage text for a job argument that names no job; 255 to 252 a\n"
                "list run whose last entry ended with an error.\n") +
         "\n"
         "See " + name + "(1).\n";
}

}  // namespace vx
