// Page 2, Executable Extensions: a working list of 10 slots, stored back when the page is
// left.
#include <algorithm>
#include <string>

#include "setup/field_editor.h"
#include "setup/help_topics.h"
#include "setup/navigation.h"
#include "setup/pages.h"
#include "setup/toolkit.h"

namespace vx::setup {

namespace {

// Shared by the drawing and the editor, so the cells shown and the cells edited stay the same.
constexpr int kSlotWidth = static_cast<int>(EXE_EXT_SIZE) - 1;

// A slot as the page shows it: its characters from the left, "_" for the cells after them.
void draw_slot(Console& con, int number, const std::string& slot) {
  std::string shown = slot.substr(0, kSlotWidth);
  shown.resize(kSlotWidth, '_');
  put_text(con, 24, number + 7, ScreenRole::field, shown);
}

}  // namespace

// Closes the gaps and cuts each slot at its first blank: "COM", "" and "EXE X" are stored as "COM"
// and "EXE" with a count of 2.
void store_extension_list(DupeConfig& config, const ExtensionSlots& slots) {
  int count = 0;
  for (const std::string& slot : slots) {
    // Without a blank, find returns npos and the whole slot is taken; a slot that starts with a
    // blank gives an empty text and is dropped.
    const std::string text = slot.substr(0, slot.find(' '));
    if (text.empty()) continue;
    config.EXEExt[static_cast<std::size_t>(count++)] = text;
  }
  // Clears the places after the last stored entry, so that removed extensions do not linger there.
  for (int i = count; i < static_cast<int>(MAX_EXE_EXTS); ++i) {
    config.EXEExt[static_cast<std::size_t>(i)].clear();
  }
  config.exe_ext_count = static_cast<std::int16_t>(count);
}

// Edits go to a local copy that reaches `config` only on PageStep::leave. Quitting, ended input
// and both help exits return with the stored list as it was.
PageExit run_extensions_page(Console& con, DupeConfig& config, SetupState& state) {
  ExtensionSlots slots{};
  // The count is limited before it is used as an index: a negative one loads nothing, one that is
  // too large loads the full array.
  const int count = std::clamp<int>(config.exe_ext_count, 0, static_cast<int>(MAX_EXE_EXTS));
  for (int i = 0; i < count; ++i) slots[static_cast<std::size_t>(i)] = config.EXEExt[static_cast<std::size_t>(i)];

  draw_page_frame(con, state, "Vextrel Setup: Executable Extensions", 5, 19);
  put_text(con, 10, 6, ScreenRole::page, "Executable extensions");
  for (int i = 1; i <= static_cast<int>(MAX_EXE_EXTS); ++i) {
    con.gotoxy(10, i + 7);
    con.cprintf("Extension %d", i);
    put_text(con, 22, i + 7, ScreenRole::page, ": ");
    draw_slot(con, i, slots[static_cast<std::size_t>(i - 1)]);
  }
  state.field = 1;
  for (;;) {
    std::string& slot = slots[static_cast<std::size_t>(state.field - 1)];
    set_colors(con, ScreenRole::field);
    const FieldResult result = edit_text_field(con, 24, state.field + 7, kSlotWidth, slot);
    // Tested before navigate, so ended input neither moves the field nor stores anything.
    if (result == FIELD_INPUT_ENDED) return PageExit::quit;
    // Puts the "_" cells back after the editor has drawn the field its own way.
    draw_slot(con, state.field, slot);
    // navigate may change state.field, and help must concern the field that was being edited.
    const int field_before = state.field;
    const PageStep step = navigate(state, result, static_cast<int>(MAX_EXE_EXTS));
    if (step == PageStep::leave) {
      store_extension_list(config, slots);
      return PageExit::leave;
    }
    if (step == PageStep::help) {
      switch (run_help_topic(con, state, help_topic_for(kPageExtensions, field_before))) {
        case HelpStep::same_field: break;
        case HelpStep::redraw: return PageExit::leave;   // drawn anew from the stored list
        case HelpStep::error: return PageExit::error;
      }
    }
  }
}

}  // namespace vx::setup
