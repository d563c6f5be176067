#pragma once
// Saving: the configuration into MORVAINE.INI, the plug-in registration with the Morvaine
// host family, and otherwise the PCBTEST.BAT change.

#include <string_view>

#include "config/dupe_config.h"
#include "platform/console/console.h"
#include "setup/setup_state.h"

namespace vx::setup {

// The texts written after a successful save (after the screen has been cleared).
extern const char* const kClosingText;

// Writes the checker's sections of state.ini_path, in this order of writer calls:
// [Vextrel] deleted; the seven single-valued keys inserted with one call (Version, Work,
// Recurse, LogDupes, LogUploads, PercentEXE, PercentALL); for each definition in list order
// an Archiver line inserted into [Vextrel], its own section deleted and its twelve keys
// inserted (so the section is appended at the end); an EXEExt line for each extension.
// A definition whose extension is empty has no section name and is passed over, so that no
// other section is touched by it.
// Every writer failure but the first delete makes the result -3; the writes go on
// regardless. A file that holds a Ctrl-Z with more than line ends after it
// (ini_has_stray_ctrl_z) is not written at all: -5. Returns 0, -3 or -5; the screen shows
// "Saving configuration...." meanwhile.
int write_config(Console& con, const DupeConfig& config, const SetupState& state);

// Registers the checker in [Morvaine] when that section has a Version key: adds
// Plugins=Vextrel right after the header unless a Plugins value already begins with
// "Vextrel" (7 characters, without regard to case). Returns 1 when the host family was
// found (and the checker is listed), 0 when not, -8 when the file cannot be opened for
// reading, -3 when the Plugins line cannot be written: the host would never start the
// checker, so "Configuration saved." would not be true.
int register_plugin(std::string_view ini_path);

// The whole save: write_config, then register_plugin, then (when not registered) the
// PCBTEST.BAT change, then the closing text. Returns 0, -3 (also for a failed
// registration), -5, -8, or -4 when the
// PCBTEST.BAT change failed (MORVAINE.INI is saved by then; no closing text is written).
int save_config(Console& con, const DupeConfig& config, const SetupState& state);

}  // namespace vx::setup
