#pragma once
// The help texts of the setup program, by topic number, and the way back from them.
//
// Topics: 95 the Archiver Support page, 1 the Executable Extensions page, 11-13 the three
// fields of the Database Build page (10 + field), 21-23 those of the Upload Processing page
// (20 + field). Every other number shows "Requested Topic Unknown!".

#include <string_view>
#include <vector>

#include "platform/console/console.h"
#include "setup/setup_state.h"

namespace vx::setup {

struct HelpTopic {
  std::vector<std::string_view> lines;
  int column = 13;
  int first_row = 13;
};

// The text of a topic, with its column and first row.
HelpTopic help_topic(int topic);

// The topic that F1 asks for on a page's field.
int help_topic_for(int page, int field);

// The page a topic returns to: 1 -> 2, other topics below 21 -> 3, 21 to 30 -> 4, above 90
// -> 1; a topic from 31 to 90 belongs to no page and gives -2 (the error number).
int help_return_page(int topic);

enum class HelpStep {
  same_field,   // the screen was restored: the page goes on with the same field
  redraw,       // the page (state.page) is drawn anew from its first field
  error,        // topic from 31 to 90: the program ends with error -2
};

// Shows the topic's window, then routes as above, setting state.page.
HelpStep run_help_topic(Console& con, SetupState& state, int topic);

// The routing alone: where a page goes after the window of `topic`, given whether the window
// restored the screen.
HelpStep route_after_help(SetupState& state, int topic, bool restored);

}  // namespace vx::setup
