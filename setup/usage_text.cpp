/*
 * Builds the --help text as one string, with the caller's program name in both usage lines and in
 * the manual reference.
 */
#include "setup/usage_text.h"

namespace vx::setup {

std::string help_text(std::string_view program) {
  // The + operators below need a std::string, as a string_view cannot be added to a literal.
  const std::string name(program);
  // The high statuses are the negative error codes as an exit status byte shows them: -1 is 255
  // and -8 is 256 - 8 = 248. They have to follow the codes that setup_start and run_screens
  // return.
  return "Usage: " + name + " [INIFILE]\n"
         "       " + name + " --help | --version\n"
         "The full-screen setup program of the Vextrel upload checker: detects the\n"
         "dearchivers, lets the sysop edit the archivers, the executable extensions and the\n"
         "database-building and upload-processing options, writes them into MORVAINE.INI\n"
         "and hooks the checker into the board's upload test (PCBTEST.BAT).\n"
         "\n"
         "INIFILE is the DOS path of MORVAINE.INI; without it the program uses MORVAINE.INI\n"
         "in the program directory: the board directory that holds the link the program was\n"
         "started through. VEXTREL_DRIVES maps drive letters to host directories (unset:\n"
         "C: is /).\n"
         "\n"
         "Keys: arrows, Tab and Enter move and choose, PgUp and PgDn turn the pages, F1 shows\n"
         "help, Esc goes back; Esc on the main menu saves and ends.\n"
         "\n"
         "Exit status: 0 saved; 1 the keys ended before the sysop left the main menu\n"
         "(nothing saved); 255, 254, 253, 248 an error report (Execution Error -1, -2, -3, -8).\n"
         "\n"
         "See " + name + "(1).\n";
}

}  // namespace vx::setup
