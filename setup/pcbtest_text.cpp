// The lines that the PCBTEST.BAT change writes, apart from the file handling so that they can
// be checked on their own.
#include <string>
#include <string_view>

#include "setup/pcbtest.h"

namespace vx::setup {

// The backslash is added only when missing: "C:\VX" and "C:\VX\" both give "C:\VX\" plus the name.
std::string join_dir(std::string_view dir, std::string_view name) {
  std::string out(dir);
  if (!out.ends_with('\\')) out += '\\';
  out += name;
  return out;
}

// Ends before ".EXE", which the tail block appends, so the line written there begins with the
// marker and a later search finds it.
std::string pcbtest_marker(std::string_view program_dir) { return join_dir(program_dir, "VEXTREL"); }

std::string pcbtest_head_block() {
  return "@ECHO OFF\n"
         "rem *** BEGIN - Added by Vextrel ***\n"
         "if exist pcbpass.txt del pcbpass.txt\n"
         "if exist pcbfail.txt del pcbfail.txt\n"
         "rem *** END - Added by Vextrel ***\n\n";
}

// The batch test "errorlevel 1" holds for every exit code from 1 up, so each of those fails the
// upload.
std::string pcbtest_tail_block(std::string_view program_dir) {
  return "\nrem *** BEGIN - Added by Vextrel ***\n"
         "if exist pcbfail.txt goto SkipDupeCheck\n"
         "rem On multinode systems please have the environmental variable node set!\n" +
         pcbtest_marker(program_dir) + ".EXE -a%1 C:\\~DUP%node%\n" +
         "if errorlevel 1 goto FailedDupeCheck\n"
         "goto DoneDupecheck\n"
         "\r\n:FailedDupeCheck\n"
         "copy " + join_dir(program_dir, "dupefail.txt") + " pcbfail.txt\n" +
         "if exist pcbpass.txt del pcbpass.txt\n\n"
         ":SkipDupeCheck\n"
         ":DoneDupeCheck\n"
         "rem *** END - Added by Vextrel ***\n";
}

}  // namespace vx::setup
