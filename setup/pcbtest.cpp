/*
 * Decides whether the batch file found on the path still needs the checker's lines, asks the user,
 * and hands the path to rewrite_pcbtest only on a Y. The marker search comes before the first
 * drawing call, so a file that is already changed or unreadable ends the step without a question.
 */
#include "setup/pcbtest.h"

#include "checker/driver/screen_helpers.h"
#include "platform/file_stream.h"
#include "setup/detect.h"
#include "setup/keys.h"
#include "setup/text_compare.h"
#include "setup/toolkit.h"

namespace vx::setup {

BatchMarker find_pcbtest_marker(std::string_view path, std::string_view program_dir) {
  FileStream file;
  if (file.open(path, OpenMode::read, Share::deny_read_write, Translation::text) != DosError::ok)
    return BatchMarker::unreadable;
  const std::string marker = pcbtest_marker(program_dir);
  std::string line;
  bool found = false;
  while (!found && file.gets(line, kBatchLinePiece)) found = begins_with_nocase(line, marker);
  // The loop ends the same way at the end of the file and on a read error; only this flag, taken
  // before the close, tells absent from unreadable.
  const bool failed = file.error();
  (void)file.close();
  if (found) return BatchMarker::present;
  return failed ? BatchMarker::unreadable : BatchMarker::absent;
}

PatchResult patch_pcbtest(Console& con, const SetupState& state) {
  const auto found = find_on_path("PCBTEST.BAT");
  if (!found) return PatchResult::not_found;
  const std::string path = *found;
  switch (find_pcbtest_marker(path, state.program_dir)) {
    case BatchMarker::present: return PatchResult::already;
    case BatchMarker::unreadable: return PatchResult::failed;
    case BatchMarker::absent: break;
  }

  draw_box(con, 5, 75, 7, 15, ScreenRole::error_box);
  put_text(con, 25, 7, ScreenRole::error_title, " Invalid PCBTEST.BAT Detected ");
  put_text(con, 10, 9, ScreenRole::error_box, path);
  put_text(con, 12, 10, ScreenRole::error_box, "has not been modified to run Vextrel");
  put_text(con, 10, 12, ScreenRole::error_box, "Should KELVANTO modify it to run Vextrel? ");
  put_text(con, 12, 13, ScreenRole::note, "Note- a copy will be saved with a .OLD extension");
  set_colors(con, ScreenRole::error_box);
  // The note was drawn last, so the cursor goes back to the question: 42 characters from column 10
  // make column 52 the first free cell.
  con.gotoxy(52, 12);
  const int answer = read_key(con);
  if (is_printable(answer)) con.putch(static_cast<std::uint8_t>(answer));
  if (answer != 'Y' && answer != 'y') return PatchResult::declined;
  return rewrite_pcbtest(path, state.program_dir);
}

}  // namespace vx::setup
