#pragma once
// The branch of the file check for archives of a configured external type (ARJ, LZH, ...):
// the file whose extension matched `archiver` is unpacked into the work directory and the
// ZIP archives among its files are checked.
//
// DOS and host profiles (dearchive_with, dearchive.cpp), in this order:
//   1. the command line is built from the ArchiverDef (dearchive_command.h);
//   2. the work directory (ctx.work_dir) is created and marked as the checker's
//      (make_work_dir, work_dir.h); if it exists already or cannot be made: -4;
//   3. the log's gathered entries are written out (a dearchiver may end the run: RunLog::flush),
//      then the dearchiver runs through shell_execute (shell_execute.h); a negative result
//      (-1 not found, -2 name or arguments too long) is returned at once and the directory
//      stays until the next start-up clears it;
//   4. after a clean run (0), links, second names of files and special files are taken out
//      of the directory (work_dir_links.h), then the directory is walked with
//      MODE_ARCHIVE_ONLY and the archive's path as the label, so that only the ZIP archives
//      in it are counted; after any other result nothing is walked and the log gets the
//      "Not dearchived" entry with the reason (dearchive_reason.h);
//   5. clear_work_dir (work_dir.h): non-zero gives -3, otherwise the result is 0.
// The profiles differ only in the launcher that starts the dearchiver (shell_execute.h): the
// DOS profile's program runner (dearchive.dos.cpp), which takes the arguments as one line
// split at blanks, or the host profile's direct start of a host program (dearchive.host.cpp),
// which takes them one by one. In the DOS profile the caller (check_file) never hands over an
// archive whose path fails fits_command_line.
//
// OS/2 profile (dearchive.os2.cpp): there is no program runner; such archives are passed
// over with 0 and nothing counted.

#include <cstdint>
#include <string_view>

#include "checker/scan/scan_context.h"
#include "config/dupe_config.h"

namespace vx {

std::int16_t dearchive_and_check(ScanContext& ctx, std::string_view archive_path,
                                 const ArchiverDef& archiver);

struct ShellLauncher;
// As dearchive_and_check with another way to start the program (tests). DOS and host
// profiles.
std::int16_t dearchive_with(ScanContext& ctx, std::string_view archive_path,
                            const ArchiverDef& archiver, const ShellLauncher& launcher);

}  // namespace vx
