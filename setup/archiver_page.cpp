// Page 1, Archiver Support: the twelve fields of definition `selection`.
#include <algorithm>
#include <string>

#include "setup/archiver_fields.h"
#include "setup/detect.h"
#include "setup/field_editor.h"
#include "setup/help_topics.h"
#include "setup/navigation.h"
#include "setup/pages.h"
#include "setup/text_compare.h"
#include "setup/toolkit.h"

namespace vx::setup {

namespace {

// The name shown depends on the result: a hit shows the full DOS path, a miss the text exactly as
// it stands in the definition.
std::string program_status(const std::string& program) {
  if (auto found = find_on_path(program)) return *found + " found";
  return program + " not found!  Please put in path.";
}

void draw_archiver_page(Console& con, const SetupState& state) {
  draw_page_frame(con, state, "Vextrel Setup: Archive Support", 3, 21);
  for (const ArchiverField& f : kArchiverFields) {
    put_text(con, 10, f.row, ScreenRole::page, f.label);
  }
}

void draw_archiver_values(Console& con, const ArchiverDef& def) {
  for (const ArchiverField& f : kArchiverFields) {
    // The blanks go first because a value shorter than the one before it would leave the old tail
    // on the screen.
    put_text(con, 40, f.row, ScreenRole::field,
             std::string(static_cast<std::size_t>(f.blank_run), ' '));
    put_text(con, 40, f.row, ScreenRole::field, def.*f.member);
  }
  // The status lines are cleared first, so that a shorter line or an archiver that is now
  // the dearchiver leaves nothing of the previous pass behind.
  const std::string blank(63, ' ');
  put_text(con, 10, 17, ScreenRole::note, blank);
  put_text(con, 10, 18, ScreenRole::note, blank);
  put_text(con, 10, 17, ScreenRole::note, program_status(def.dearchiver));
  // One program doing both jobs, as ARJ.EXE does, gets a single status line.
  if (!equal_nocase(def.archiver, def.dearchiver)) {
    put_text(con, 10, 18, ScreenRole::note, program_status(def.archiver));
  }
}

}  // namespace

// Each pass redraws all values, edits one field and then moves on. The editor works directly on
// the definition in `config`, so leaving the page needs no store step and quitting does not undo
// edits.
PageExit run_archiver_page(Console& con, DupeConfig& config, SetupState& state) {
  draw_archiver_page(con, state);
  state.field = 1;
  // Keeps the index inside the array: a selection of 0 gives slot 0, one of 11 gives slot 9.
  const int slot = std::clamp(state.selection, 1, static_cast<int>(MAX_ARCHIVERS)) - 1;
  ArchiverDef& def = config.archivers[static_cast<std::size_t>(slot)];
  for (;;) {
    draw_archiver_values(con, def);
    const ArchiverField& f = kArchiverFields[static_cast<std::size_t>(state.field - 1)];
    std::string& value = def.*f.member;
    // Copied before the edit, since `value` may be the extension itself and would then already
    // hold the new text.
    const std::string old_extension = def.extension;
    set_colors(con, ScreenRole::field);
    const FieldResult result = edit_text_field(con, 40, f.row, f.width, value, f.max_chars);
    // Filling in only on a real change keeps fields adjusted by hand when the user merely passes
    // through the extension or alters its case. It comes before navigate so that the values are
    // set whichever key ended the edit.
    if (f.member == &ArchiverDef::extension && !equal_nocase(def.extension, old_extension)) {
      fill_known_archiver(def);
    }
    switch (navigate(state, result, kArchiverFieldCount)) {
      case PageStep::stay: break;
      case PageStep::leave: return PageExit::leave;
      case PageStep::quit: return PageExit::quit;
      case PageStep::help:
        // A redraw ends the page the same way as an ordinary leave; same_field goes round the loop
        // again.
        switch (run_help_topic(con, state, help_topic_for(kPageArchivers, state.field))) {
          case HelpStep::same_field: break;
          case HelpStep::redraw: return PageExit::leave;
          case HelpStep::error: return PageExit::error;
        }
        break;
    }
  }
}

}  // namespace vx::setup
