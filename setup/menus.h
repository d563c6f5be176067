#pragma once
// The two menus of page 0: the main menu (four items, one per area) and the archive menu
// (one item per archiver definition, with Alt-I to add and Alt-D to delete).

#include "config/dupe_config.h"
#include "platform/console/console.h"
#include "setup/setup_state.h"

namespace vx::setup {

enum class MenuStep {
  redraw,   // Enter or Esc changed the screen: the main loop draws anew
  save,     // Esc on the main menu: save and end
  quit,     // the key source has ended
};

// Draws the menu that state.archive_menu names over the backdrop (row 24, title, box,
// items) and reads keys until one changes the screen. Up, left and Shift-Tab move the
// highlight up, down, right and Tab move it down, with wrap (main menu over page_count,
// archive menu over the archiver count). Enter on the first main item opens the archive
// menu, on the others their page; Enter on the archive menu opens page 1 for the
// highlighted definition. Alt-I and Alt-D add and delete definitions on both menus (on the
// main menu the highlighted item's number is taken as the definition's).
MenuStep run_menu(Console& con, DupeConfig& config, SetupState& state);

// The pieces, for tests and redraws.
void draw_menu_frame(Console& con, const DupeConfig& config, const SetupState& state);
void draw_menu_items(Console& con, const DupeConfig& config, const SetupState& state);

}  // namespace vx::setup
