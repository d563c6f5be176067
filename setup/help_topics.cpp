/*
 * Holds the help texts and turns a page and field into a topic number, a topic into a window of
 * text, and a closed window into the next step for the page. F1 on a field goes through
 * help_topic_for, then run_help_topic, which looks the text up, shows it and hands the window's
 * result to route_after_help. The numbering ties these together: a number given out by
 * help_topic_for must have a text in help_topic and fall in the right range of help_return_page.
 * The lines are views of string literals, so copying a HelpTopic copies no characters and the
 * views stay valid.
 */
#include "setup/help_topics.h"

#include "setup/help_window.h"

namespace vx::setup {

namespace {

const std::vector<std::string_view> kArchiverHelp = {
    "The archive support screen allows you to specify",
    "archivers, name them, specify the executables,",
    "specify extension of known archives of that type,",
    "and indicate required parameters for use.  For known",
    "types KELVANTO will fill in parameters.  If you need",
    "to manually specify parameters, please consult the",
    "documentation for tips.",
};

const std::vector<std::string_view> kExtensionsHelp = {
    "You can enter up to ten extensions which you want to",
    "be treated as executable files.  Vextrel checks two",
    "duplicate statistics: percentage of files which are",
    "duplicates and percentage of executables which are",
    "duplicates.  Only files with extensions listed here",
    "are considered to be executables.",
};

const std::vector<std::string_view> kRecurseHelp = {
    "Specify (Y)es if you want Morvaine to scan not only",
    "specified paths, but also subdirectories under those",
    "paths specified.",
};

const std::vector<std::string_view> kLogDupesHelp = {
    "Specify (Y)es if you want Morvaine to record duplicate",
    "files in the VEXTREL.LOG file.  This will lead to a very",
    "large log file if you encounter many duplicates in",
    "database building.  This parameter also applies to scanning",
    "uploads if Log Uploads is enabled",
};

const std::vector<std::string_view> kWorkHelp = {
    "Specify the default work directory Vextrel should use.",
    "If you are going to be running multiple copies of Vextrel",
    "simultaneously not from Morvaine, you should manually pass",
    "different work directories for each instance as parameters",
    "to Vextrel.  The work directory should be near the root",
    "directory and not used by any other programs (Vextrel may",
    "delete the contents of it).",
};

// Lines 2 to 5 are shared by the two percentage topics.
constexpr std::string_view kPercentTail[] = {
    "for an archive to be considered unique.  If either the",
    "necessary ratio of new to duplicate executables OR the",
    "necessary ratio of new to duplicate files is met, the",
    "archive will pass.",
};

// Puts the topic's own first line before the shared tail, giving five lines. The result keeps the
// view it is given, so `first` must outlive it; both callers pass a literal.
std::vector<std::string_view> percent_help(std::string_view first) {
  std::vector<std::string_view> lines{first};
  lines.insert(lines.end(), std::begin(kPercentTail), std::end(kPercentTail));
  return lines;
}

const std::vector<std::string_view> kLogUploadsHelp = {
    "Vextrel defaults to not recording each time it is run",
    "to scan uploads -- it typically just logs database building",
    "runs.  Specify (Y)es if you want Vextrel to log all",
    "uploads scanned.",
};

}  // namespace

HelpTopic help_topic(int topic) {
  switch (topic) {
    // Texts of six or seven lines start on row 7 and shorter ones on row 8, so the longest ends on
    // row 13, above the box's bottom edge on row 15.
    case 95: return {kArchiverHelp, 13, 7};
    case 1: return {kExtensionsHelp, 13, 7};
    case 11: return {kRecurseHelp, 13, 8};
    case 12: return {kLogDupesHelp, 13, 8};
    case 13: return {kWorkHelp, 13, 7};
    case 21:
      return {percent_help("Specify the percentage of executables which must be new"), 13, 8};
    case 22: return {percent_help("Specify the percentage of files which must be new"), 13, 8};
    case 23: return {kLogUploadsHelp, 13, 8};
    default: return {{"Requested Topic Unknown!"}, 30, 13};
  }
}

// Fields count from 1 here: field 2 of the database page gives 12, the duplicate log text. Another
// page gives 0, which has no text of its own.
int help_topic_for(int page, int field) {
  switch (page) {
    case kPageArchivers: return 95;
    case kPageExtensions: return 1;
    case kPageDatabase: return 10 + field;
    case kPageUpload: return 20 + field;
    default: return 0;
  }
}

// The tests depend on their order: topic 1 is also below 21, so it must be taken out before the
// database range. Topic 0 falls into that range too.
int help_return_page(int topic) {
  if (topic == 1) return kPageExtensions;
  if (topic < 21) return kPageDatabase;
  if (topic <= 30) return kPageUpload;
  if (topic > 90) return kPageArchivers;
  return -2;
}

HelpStep run_help_topic(Console& con, SetupState& state, int topic) {
  const HelpTopic text = help_topic(topic);
  const bool restored = show_help_window(con, text.lines, text.column, text.first_row);
  return route_after_help(state, topic, restored);
}

// On an error state.page keeps its old value.
HelpStep route_after_help(SetupState& state, int topic, bool restored) {
  const int page = help_return_page(topic);
  if (page < 0) return HelpStep::error;
  // Compared before state.page is overwritten, as afterwards the two would always match. Topic 12
  // opened from the database page over a restored screen gives same_field; the same topic opened
  // from another page gives redraw.
  const bool same_page = page == state.page;
  state.page = page;
  return restored && same_page ? HelpStep::same_field : HelpStep::redraw;
}

}  // namespace vx::setup
