/*
 * Runs an external program between saving and restoring the text screen. The checks come before
 * the first screen call, so a refused command leaves the display untouched; past them, control
 * reaches the restore whatever the launcher returns.
 */
#include "checker/scan/shell_execute.h"

#include <string>
#include <vector>

#include "checker/profile.h"

namespace vx {

std::string shell_banner(std::string_view program) {
  std::string banner = "Vextrel 1.05 Shell - Executing ";
  banner += program;
  // The fixed text takes 31 characters, so names of up to 47 are shown.
  if (banner.size() > 78) banner = "Vextrel 1.05 Shell";
  return banner;
}

std::int16_t shell_execute(Console& con, const DearchiveCommand& command,
                           const ShellLauncher& launcher) {
  const std::string_view program = command.program;
  if (!launcher.find(program)) return -1;
  if (program.size() > kProfile.shell_program_max ||
      command.arguments.size() > kProfile.shell_arguments_max) {
    return -2;
  }

  const int column = con.cursor_column();
  const int row = con.cursor_row();
  std::vector<Cell> saved;
  const bool have_screen = con.gettext(1, 1, kScreenColumns, kScreenRows, saved);

  const std::string banner = shell_banner(program);
  con.window(1, 1, kScreenColumns, 1);
  con.textcolor(color::black);
  con.textbackground(color::light_gray);
  con.clrscr();
  con.gotoxy(static_cast<int>((kScreenColumns - banner.size()) / 2), 1);
  con.cputs(banner);
  con.window(1, 2, kScreenColumns, kScreenRows);
  con.textcolor(color::light_gray);
  con.textbackground(color::black);
  con.clrscr();

  con.release_for_child();
  const std::uint16_t r = launcher.run(command);
  con.resume_after_child();

  // gotoxy counts from the window's corner: without the full window first, the saved row would
  // land one line lower.
  con.window(1, 1, kScreenColumns, kScreenRows);
  if (have_screen) (void)con.puttext(1, 1, kScreenColumns, kScreenRows, saved);
  con.gotoxy(column, row);
  con.textcolor(color::white);
  con.textbackground(color::black);
  // 0109h comes back as 265, clear of the -1 and -2 above.
  return static_cast<std::int16_t>(r);
}

}  // namespace vx
