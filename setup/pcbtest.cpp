#include "setup/pcbtest.h"

#include "checker/driver/screen_helpers.h"
#include "platform/file_ops.h"
#include "platform/file_stream.h"
#include "setup/detect.h"
#include "setup/keys.h"
#include "setup/text_compare.h"
#include "setup/toolkit.h"

namespace vx::setup {

namespace {

// Lines are read as the INI reader reads them: 79 characters at a time.
constexpr std::size_t kLinePiece = 79;

}  // namespace

bool pcbtest_is_changed(std::string_view path, std::string_view program_dir) {
  FileStream file;
  if (file.open(path, OpenMode::read, Share::deny_read_write, Translation::text) != DosError::ok)
    return true;
  const std::string marker = pcbtest_marker(program_dir);
  std::string line;
  bool found = false;
  while (!found && file.gets(line, kLinePiece)) found = begins_with_nocase(line, marker);
  (void)file.close();
  return found;
}

PatchResult rewrite_pcbtest(std::string_view path, std::string_view program_dir) {
  if (path.size() < 4) return PatchResult::failed;
  const std::string old_path = std::string(path.substr(0, path.size() - 4)) + ".OLD";
  if (file_exists(old_path) && delete_file(old_path) != DosError::ok) return PatchResult::failed;
  if (rename_file(path, old_path) != DosError::ok) return PatchResult::failed;

  // From here the old batch file lives only as the copy; every failure puts it back.
  auto put_back = [&] {
    (void)delete_file(path);
    // Should even this rename fail, the old contents are still there as the .OLD copy.
    (void)rename_file(old_path, path);
    return PatchResult::failed;
  };
  FileStream copy;
  if (copy.open(old_path, OpenMode::read, Share::deny_write, Translation::text) != DosError::ok)
    return put_back();
  FileStream out;
  if (out.open(path, OpenMode::create, Share::deny_read_write, Translation::text) !=
      DosError::ok) {
    (void)copy.close();
    return put_back();
  }
  const std::string head = pcbtest_head_block();
  bool ok = out.write(head) == head.size();
  std::string line;
  while (ok && copy.gets(line, kLinePiece)) ok = out.write(line) == line.size();
  ok = ok && !copy.error();
  const std::string tail = pcbtest_tail_block(program_dir);
  ok = ok && out.write(tail) == tail.size();
  ok = ok && !out.error();
  (void)copy.close();
  ok = (out.close() == DosError::ok) && ok;
  if (!ok) return put_back();
  return PatchResult::changed;
}

PatchResult patch_pcbtest(Console& con, const SetupState& state) {
  const auto found = find_on_path("PCBTEST.BAT");
  if (!found) return PatchResult::not_found;
  const std::string path = *found;
  if (pcbtest_is_changed(path, state.program_dir)) return PatchResult::already;

  draw_box(con, 5, 75, 7, 15, color::blue);
  put_text(con, 25, 7, color::white, color::magenta, " Invalid PCBTEST.BAT Detected ");
  put_text(con, 10, 9, color::white, color::blue, path);
  put_text(con, 12, 10, color::white, color::blue, "has not been modified to run Vextrel");
  put_text(con, 10, 12, color::white, color::blue, "Should KELVANTO modify it to run Vextrel? ");
  put_text(con, 12, 13, color::light_gray, color::blue,
           "Note- a copy will be saved with a .OLD extension");
  con.textcolor(color::white);
  con.gotoxy(52, 12);
  const int answer = read_key(con);
  if (is_printable(answer)) con.putch(static_cast<std::uint8_t>(answer));
  if (answer != 'Y' && answer != 'y') return PatchResult::declined;
  return rewrite_pcbtest(path, state.program_dir);
}

}  // namespace vx::setup
