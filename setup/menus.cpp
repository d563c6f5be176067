/*
 * Draws the main menu and the archiver list, and runs the one key loop that serves both.
 * state.archive_menu says which of the two is showing, and state.selection is the entry counted
 * from 1 in either. Movement keys change the selection and repaint just the items, while Enter and
 * Esc change the state and return, leaving the caller to act on the MenuStep. Changing menus
 * therefore means a return with redraw and a new call, which draws the other frame.
 */
#include "setup/menus.h"

#include <array>
#include <string>
#include <string_view>

#include "checker/driver/screen_helpers.h"
#include "setup/archiver_list.h"
#include "setup/keys.h"
#include "setup/toolkit.h"

namespace vx::setup {

namespace {

constexpr std::array<std::string_view, 4> kMainItems = {
    " Archiver Setup ", " Executable Extensions ", " Database Building ",
    " Upload Processing "};

std::string item_text(int number, const std::string& extension, std::string_view tail) {
  return std::to_string(number) + ") " + extension + std::string(tail);
}

// This is the bound for wrapping the selection. For the main menu it must agree with the number of
// titles in kMainItems, or the highlight could land on an entry that is not drawn.
int item_count(const DupeConfig& config, const SetupState& state) {
  return state.archive_menu ? config.archiver_count : state.page_count;
}

}  // namespace

void draw_menu_frame(Console& con, const DupeConfig& config, const SetupState& state) {
  put_text(con, 1, 24, ScreenRole::key_bar, "Menu Page");
  draw_key_cap(con, 70, " Esc ");
  put_text(con, 75, 24, ScreenRole::key_bar, state.archive_menu ? " Menu" : " Exit");
  if (state.archive_menu) {
    draw_title_bar(con, "Vextrel Setup: Archive Menu");
    draw_box(con, 7, 73, 5, 19, ScreenRole::page);
    draw_key_cap(con, 15, " Alt-I ");
    put_text(con, 23, 24, ScreenRole::key_bar, "Add Archiver");
    draw_key_cap(con, 40, " Alt-D ");
    put_text(con, 48, 24, ScreenRole::key_bar, "Delete Archiver");
  } else {
    draw_title_bar(con, "Vextrel Setup: Main Menu");
    draw_box(con, 7, 73, 5, 17, ScreenRole::page);
  }
  // Drawn last, since the items lie inside the box.
  draw_menu_items(con, config, state);
}

void draw_menu_items(Console& con, const DupeConfig& config, const SetupState& state) {
  if (!state.archive_menu) {
    for (int i = 1; i <= static_cast<int>(kMainItems.size()); ++i) {
      const bool lit = i == state.selection;
      put_text(con, 29, i + 6, lit ? ScreenRole::selected_item : ScreenRole::menu_item,
               kMainItems[static_cast<std::size_t>(i - 1)]);
    }
    return;
  }
  for (int i = 1; i <= config.archiver_count; ++i) {
    // Every entry is painted plain first, which removes the old highlight. The four trailing
    // blanks also cover the end of a longer text that stood on the row before.
    put_text(con, 29, i + 6, ScreenRole::menu_item,
             item_text(i, config.archivers[static_cast<std::size_t>(i - 1)].extension, "    "));
  }
  // Wipes the line that a deletion left behind.
  put_text(con, 29, config.archiver_count + 7, ScreenRole::menu_item, "         ");
  // With an empty list the selection lies outside 1 to archiver_count, and indexing with it would
  // read a wrong element.
  if (state.selection >= 1 && state.selection <= config.archiver_count) {
    put_text(con, 29, state.selection + 6, ScreenRole::selected_item,
             item_text(state.selection,
                       config.archivers[static_cast<std::size_t>(state.selection - 1)].extension,
                       " "));
  }
}

MenuStep run_menu(Console& con, DupeConfig& config, SetupState& state) {
  draw_menu_frame(con, config, state);
  for (;;) {
    const int k = read_key(con);
    switch (k) {
      case kEndOfInput:
        return MenuStep::quit;
      case key::up:
      case key::left:
      case key::shift_tab:
        --state.selection;
        break;
      case key::down:
      case key::right:
      case key::tab:
        ++state.selection;
        break;
      case key::enter:
        if (state.archive_menu) {
          // The selection stays as it is, so it still tells which archiver was chosen.
          state.page = kPageArchivers;
        } else if (state.selection == 1) {
          state.archive_menu = true;
          state.selection = 1;
        } else {
          // Entries 2 to 4 stand in page number order, so the selection serves as the page;
          // reordering kMainItems would open the wrong pages.
          state.page = state.selection;
        }
        return MenuStep::redraw;
      case key::esc:
        // Esc goes up one level: from the archiver list to the main menu, and from there out with
        // save, whereas the end of input gives quit.
        if (!state.archive_menu) return MenuStep::save;
        state.archive_menu = false;
        state.selection = 1;
        return MenuStep::redraw;
      case key::alt_i:
        add_archiver(config);
        break;
      case key::alt_d:
        delete_archiver(config, state.selection);
        break;
      default:
        continue;   // ignored, nothing to redraw
    }
    // Counted after the key has acted, because adding or deleting an archiver can change the list.
    // With four entries, down from 4 gives 5 and wraps to 1, and up from 1 gives 0 and wraps to 4.
    const int count = item_count(config, state);
    if (state.selection > count) state.selection = 1;
    if (state.selection < 1) state.selection = count;
    draw_menu_items(con, config, state);
  }
}

}  // namespace vx::setup
