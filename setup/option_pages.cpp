// Pages 3 and 4, Database Build and Upload Processing: three fields each, written into the
// configuration at every edit.
#include <algorithm>
#include <cstddef>
#include <string>

#include "setup/field_editor.h"
#include "setup/help_topics.h"
#include "setup/navigation.h"
#include "setup/pages.h"
#include "setup/toolkit.h"

namespace vx::setup {

namespace {

constexpr int kWorkWidth = 40;
// Characters of the widest percentage "%d" can give: "-32768".
constexpr std::size_t kNumberShownMax = 6;

const char* yes_no(bool value) { return value ? "Y" : "N"; }

// The field loop both pages share: `draw_values` writes the values, `edit` edits one field.
template <typename DrawValues, typename Edit>
PageExit field_loop(Console& con, SetupState& state, int page, DrawValues draw_values,
                    Edit edit) {
  state.field = 1;
  for (;;) {
    draw_values();
    set_colors(con, ScreenRole::field);
    const FieldResult result = edit(state.field);
    switch (navigate(state, result, 3)) {
      case PageStep::stay: break;
      case PageStep::leave: return PageExit::leave;
      case PageStep::quit: return PageExit::quit;
      case PageStep::help:
        switch (run_help_topic(con, state, help_topic_for(page, state.field))) {
          case HelpStep::same_field: break;
          case HelpStep::redraw: return PageExit::leave;
          case HelpStep::error: return PageExit::error;
        }
        break;
    }
  }
}

}  // namespace

PageExit run_database_page(Console& con, DupeConfig& config, SetupState& state) {
  draw_page_frame(con, state, "Vextrel Setup: Database Build", 4, 15);
  put_text(con, 10, 6, ScreenRole::page, "Recurse subdirectories .............");
  put_text(con, 10, 8, ScreenRole::page, "Log duplicate files ................");
  put_text(con, 10, 10, ScreenRole::page, "Default work directory ");
  return field_loop(
      con, state, kPageDatabase,
      [&] {
        put_text(con, 50, 6, ScreenRole::field, yes_no(config.Recurse));
        put_text(con, 50, 8, ScreenRole::field, yes_no(config.LogDupes));
        // Blanked as wide as the longest Work value, not only the 40 cells of the field: a
        // longer value (from a hand-edited file or a deep default directory) is written
        // whole, and its tail must not stay on the screen once the value is shortened.
        put_text(con, 12, 11, ScreenRole::field,
                 std::string(std::max<std::size_t>(kWorkWidth, CONFIG_WORK_SIZE - 1), ' '));
        put_text(con, 12, 11, ScreenRole::field, config.Work);
      },
      [&](int field) {
        switch (field) {
          case 1: return edit_yes_no_field(con, 50, 6, config.Recurse);
          case 2: return edit_yes_no_field(con, 50, 8, config.LogDupes);
          default:
            return edit_text_field(con, 12, 11, kWorkWidth, config.Work,
                                   static_cast<int>(CONFIG_WORK_SIZE) - 1);
        }
      });
}

PageExit run_upload_page(Console& con, DupeConfig& config, SetupState& state) {
  draw_page_frame(con, state, "Vextrel Setup: Upload Processing", 4, 15);
  put_text(con, 10, 6, ScreenRole::page, "Percent executables must be new ....");
  put_text(con, 10, 8, ScreenRole::page, "Percent all files that must be new .");
  put_text(con, 10, 10, ScreenRole::page, "Log uploads to VEXTREL.LOG .........");
  return field_loop(
      con, state, kPageUpload,
      [&] {
        // Blanked first as wide as the longest number ("-32768"): a value from a hand-edited
        // file can be wider than the field, and its tail must not stay once it is changed.
        const std::string blank(kNumberShownMax, ' ');
        put_text(con, 50, 6, ScreenRole::field, blank);
        put_text(con, 50, 8, ScreenRole::field, blank);
        set_colors(con, ScreenRole::field);
        con.gotoxy(50, 6);
        con.cprintf("%2d", config.PercentEXE);
        con.gotoxy(50, 8);
        con.cprintf("%2d", config.PercentALL);
        put_text(con, 50, 10, ScreenRole::field, yes_no(config.LogUploads));
      },
      [&](int field) {
        switch (field) {
          case 1: return edit_number_field(con, 50, 6, 2, config.PercentEXE);
          case 2: return edit_number_field(con, 50, 8, 2, config.PercentALL);
          default: return edit_yes_no_field(con, 50, 10, config.LogUploads);
        }
      });
}

}  // namespace vx::setup
