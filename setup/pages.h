#pragma once
// The four option pages. Each draws itself completely over the backdrop (key bar, the line
// "Page n of 4 ", title, box, labels), sets state.field to 1 and runs its field loop until a
// result leaves the page (state.page then names where to go, 0 for the menu).

#include <array>
#include <string>

#include "config/dupe_config.h"
#include "platform/console/console.h"
#include "setup/setup_state.h"

namespace vx::setup {

enum class PageExit {
  leave,    // state.page names the next screen
  quit,     // the key source has ended
  error,    // a help topic from 31 to 90: error -2
};

PageExit run_archiver_page(Console& con, DupeConfig& config, SetupState& state);
PageExit run_extensions_page(Console& con, DupeConfig& config, SetupState& state);
PageExit run_database_page(Console& con, DupeConfig& config, SetupState& state);
PageExit run_upload_page(Console& con, DupeConfig& config, SetupState& state);

// Runs the page state.page names.
PageExit run_page(Console& con, DupeConfig& config, SetupState& state);

// The working list of page 2: 10 slots of up to 3 characters.
using ExtensionSlots = std::array<std::string, MAX_EXE_EXTS>;

// Stores page 2's working list: each slot is cut at its first blank, and the non-empty slots
// in order become the extension list (packed, count 0 to 10).
void store_extension_list(DupeConfig& config, const ExtensionSlots& slots);

// The common head of a page: key bar, "Page %d of %d " on row 24, title, box.
void draw_page_frame(Console& con, const SetupState& state, const char* title, int box_top,
                     int box_bottom);

}  // namespace vx::setup
