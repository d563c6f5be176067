/*
 * Runs the setup program from start-up to exit status. setup_main shows a waiting message, has
 * setup_start fill the configuration and the navigation state, hands both to run_screens, and
 * calls save_config only when the screens end with 0. Both records are locals of setup_main passed
 * on by reference, so each step works on the same pair. Start-up has to come first: run_screens
 * branches on the page it sets, and load_config needs its ini_path.
 */
#include "setup/setup_main.h"

#include "platform/drive_map.h"
#include "setup/detect.h"
#include "setup/error_report.h"
#include "setup/menus.h"
#include "setup/pages.h"
#include "setup/save.h"
#include "setup/text_compare.h"
#include "setup/toolkit.h"

namespace vx::setup {

// A path without a backslash comes back whole. In "C:\KELVANTO" the last backslash is at index 2,
// after a colon, so three characters are kept; in "C:\BBS\KELVANTO" it is at index 6 and the first
// six are kept.
std::string program_directory_of(std::string_view program_path) {
  const std::size_t slash = program_path.rfind('\\');
  if (slash == std::string_view::npos) return std::string(program_path);
  // "C:\" keeps its backslash: it is the root.
  const bool root = slash == 2 && program_path.size() > 1 && program_path[1] == ':';
  return std::string(program_path.substr(0, root ? slash + 1 : slash));
}

int setup_start(const std::vector<std::string>& arguments, DupeConfig& config,
                SetupState& state, std::string_view program_dir) {
  std::string directory;
  // A directory that cannot be read is treated as the root, which leaves `current` as the bare
  // drive, such as "C:\".
  if (current_directory(0, directory) != DosError::ok) directory.clear();
  const std::string current = std::string(1, current_drive()) + ":\\" + directory;
  state.program_dir = program_dir.empty() ? current : std::string(program_dir);
  // Started in its own directory, the file is named as it always was: "MORVAINE.INI".
  const bool in_program_dir = equal_nocase(state.program_dir, current);
  // At a drive's root the directory is empty: the name follows the root's backslash.
  const std::string separator = state.program_dir.ends_with('\\') ? "" : "\\";
  const std::string work = state.program_dir + separator + "DUPEWORK";
  if (work.size() > kWorkMax) return -1;

  // Wipes whatever the caller's record held, so it must stay ahead of detection, the defaults and
  // the file.
  config = DupeConfig{};
  if (!arguments.empty()) {
    state.ini_path = arguments[0];
  } else {
    state.ini_path =
        in_program_dir ? "MORVAINE.INI" : state.program_dir + separator + "MORVAINE.INI";
  }
  if (state.ini_path.size() > kIniPathMax) return -8;

  detect_archivers(config);
  config.EXEExt[0] = "EXE";
  config.EXEExt[1] = "COM";
  config.exe_ext_count = 2;
  config.Work = work;
  config.Recurse = true;
  config.LogDupes = false;
  config.LogUploads = false;
  config.PercentEXE = 1;
  config.PercentALL = 50;
  // Values found in the file replace these; a missing or version-less file changes nothing.
  (void)load_config(state.ini_path, config);

  state.page = 0;
  state.page_count = kPageCount;
  state.field = 1;
  state.selection = 1;
  state.archive_menu = false;
  return 0;
}

int run_screens(Console& con, DupeConfig& config, SetupState& state) {
  for (;;) {
    draw_backdrop(con);
    if (state.page == 0) {
      // A step other than these three leaves the switch and goes on to run_page in the same pass,
      // over the backdrop already drawn.
      switch (run_menu(con, config, state)) {
        case MenuStep::redraw: continue;
        case MenuStep::save: return 0;
        case MenuStep::quit: return kExitInputEnded;
      }
    }
    switch (run_page(con, config, state)) {
      case PageExit::leave: continue;
      case PageExit::quit: return kExitInputEnded;
      case PageExit::error: return -2;
    }
  }
}

int setup_main(Console& con, const std::vector<std::string>& arguments,
               std::string_view program_dir) {
  con.textmode();
  set_colors(con, ScreenRole::text);
  con.set_cursor_type(CursorShape::hidden);
  con.clrscr();
  put_text(con, 28, 12, ScreenRole::text, "Scanning your system....");

  DupeConfig config;
  SetupState state;
  if (const int error = setup_start(arguments, config, state, program_dir); error != 0) {
    return report_error(con, error, state);
  }
  const int screens = run_screens(con, config, state);
  // The end of input is 1 and errors are negative, so only 0 gets as far as the save.
  if (screens == kExitInputEnded) return kExitInputEnded;
  if (screens < 0) return report_error(con, screens, state);
  if (const int error = save_config(con, config, state); error != 0) {
    return report_error(con, error, state);
  }
  return 0;
}

}  // namespace vx::setup
