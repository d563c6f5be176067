#pragma once
// The PCBTEST.BAT change: where the Morvaine host family is not installed, PCBoard's upload
// test batch gets a head block (removing old result files) and a tail block (running the
// checker on every upload that the board's own test passed, and failing it on a duplicate).
// The previous batch file is kept with the extension .OLD. docs/pcbtest-bat.md shows the
// result.

#include <string>
#include <string_view>

#include "platform/console/console.h"
#include "setup/setup_state.h"

namespace vx::setup {

// A directory and a name joined by one backslash (none added after a drive's root "C:\").
std::string join_dir(std::string_view dir, std::string_view name);

// `program_dir` followed by "\VEXTREL" (one backslash also at a drive's root): a batch file
// holding a line that begins with it has been changed already.
std::string pcbtest_marker(std::string_view program_dir);

// The two blocks as the program writes them through a text stream (each "\n" becomes
// CR LF on disk).
std::string pcbtest_head_block();
std::string pcbtest_tail_block(std::string_view program_dir);

// Whether the batch file at `path` holds a line beginning with the marker (without regard to
// case, lines read 79 characters at a time). A file that cannot be opened (deny-all) counts
// as changed, so that nothing is asked or done.
bool pcbtest_is_changed(std::string_view path, std::string_view program_dir);

enum class PatchResult {
  not_found,      // no PCBTEST.BAT in the current directory or on PATH
  already,        // it holds the marker (or could not be read)
  declined,       // the answer was not Y
  changed,        // the new batch file is written, the old one is PCBTEST.OLD
  failed,         // the change could not be made; the batch file is as it was
};

// Writes the changed batch file at `path` from its old contents; the old file becomes the
// .OLD copy (a previous copy of that name is replaced). When the copy or the new file cannot
// be opened or written, the new file is removed and the old one put back under its name:
// the old batch file is never lost. Returns changed or failed.
PatchResult rewrite_pcbtest(std::string_view path, std::string_view program_dir);

// The whole step: find PCBTEST.BAT, test the marker, ask the question (white on blue box,
// one key with echo at column 52, row 12), and on Y or y rewrite it.
PatchResult patch_pcbtest(Console& con, const SetupState& state);

}  // namespace vx::setup
