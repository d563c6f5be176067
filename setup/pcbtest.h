#pragma once
// The PCBTEST.BAT change: where the Morvaine host family is not installed, PCBoard's upload
// test batch gets a head block (removing old result files) and a tail block (running the
// checker on every upload that the board's own test passed, and failing it on a duplicate).
// The previous batch file is kept with the extension .OLD. docs/pcbtest-bat.md shows the
// result.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/console/console.h"
#include "setup/setup_state.h"

namespace vx::setup {

// Batch lines are read as the INI reader reads its lines: 79 characters at a time.
inline constexpr std::size_t kBatchLinePiece = 79;

// A directory and a name joined by one backslash (none added after a drive's root "C:\").
std::string join_dir(std::string_view dir, std::string_view name);

// `program_dir` followed by "\VEXTREL" (one backslash also at a drive's root): a batch file
// holding a line that begins with it has been changed already.
std::string pcbtest_marker(std::string_view program_dir);

// The two blocks as the program writes them through a text stream (each "\n" becomes
// CR LF on disk).
std::string pcbtest_head_block();
std::string pcbtest_tail_block(std::string_view program_dir);

enum class BatchMarker {
  absent,       // no line begins with the marker
  present,      // changed already
  unreadable,   // the file cannot be opened (held by another program, no access) or read
};

// Looks for a line of the batch file at `path` that begins with the marker (without regard to
// case, lines read 79 characters at a time), the file opened with deny-all sharing.
BatchMarker find_pcbtest_marker(std::string_view path, std::string_view program_dir);

enum class PatchResult {
  not_found,      // no PCBTEST.BAT in the current directory or on PATH
  already,        // it holds the marker
  declined,       // the answer was not Y
  changed,        // the new batch file is in place, PCBTEST.OLD holds the old one
  failed,         // the batch file could not be tested or changed; it is as it was
};

// The change of the batch file at `path`, as safe as the host allows:
// 1. Refused at once (failed, nothing touched) when the batch file is read-only, or a
//    PCBTEST.OLD beside it is read-only or a directory.
// 2. The batch file is opened twice with deny-write sharing (its lines as text, its bytes as
//    they are) and held so until the end, so no program that honours sharing changes it
//    meanwhile.
// 3. The new batch file is written beside it as PCBTEST.BA~ (the path with its last character
//    replaced by "~"): the head block, every line of the old file, the tail block.
// 4. The old bytes are copied into PCBTEST.OL~, which then takes the place of PCBTEST.OLD in
//    one atomic replace (the file and its directory synced).
// 5. PCBTEST.BA~ takes the place of PCBTEST.BAT in one atomic replace, synced the same way.
// So at every moment, a kill or a power cut included, PCBTEST.BAT is the old batch or the new
// one whole, and whenever it is the new one PCBTEST.OLD holds the old one byte for byte.
// PCBTEST.BA~ and PCBTEST.OL~ are this program's own temporary names: one left by an earlier
// run is deleted first (a read-only one fails the change), and every failure removes the
// ones this call made. Any failure returns failed with PCBTEST.BAT as it was; PCBTEST.OLD is
// then the previous one, or (when only step 5 failed) a copy of the unchanged batch file.
PatchResult rewrite_pcbtest(std::string_view path, std::string_view program_dir);

// The whole step: find PCBTEST.BAT, test the marker, ask the question (white on blue box,
// one key with echo at column 52, row 12), and on Y or y rewrite it. A batch file that is
// found but cannot be tested gives failed without a question: the sysop is told (error -4)
// rather than left believing that uploads are checked.
PatchResult patch_pcbtest(Console& con, const SetupState& state);

}  // namespace vx::setup
