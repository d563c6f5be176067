/*
 * Writes the configuration into the INI file and then makes sure that something will start the
 * checker: a plug-in entry if the host family's section has a version, otherwise the batch file
 * change. save_config runs these steps in order and stops at the first negative result, so the
 * closing text appears only when the whole chain has succeeded. The INI path in the state ties the
 * steps together, as each opens the file anew by that path.
 */
#include "setup/save.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "checker/driver/screen_roles.h"
#include "config/ini_reader.h"
#include "config/ini_writer.h"
#include "platform/file_stream.h"
#include "setup/archiver_fields.h"
#include "setup/pcbtest.h"
#include "setup/text_compare.h"

namespace vx::setup {

const char* const kClosingText =
    "\r\n\nMorvaine Duplicate Monitor Setup 1.00 - Copyright (c) the Vextrel developers"
    "\r\nConfiguration saved.\r\n";

namespace {

const char* yes_no(bool value) { return value ? "Yes" : "No"; }

}  // namespace

int write_config(Console& con, const DupeConfig& config, const SetupState& state) {
  set_colors(con, ScreenRole::text);
  con.clrscr();
  con.gotoxy(28, 12);
  con.cputs("Saving configuration....");

  const std::string& path = state.ini_path;
  // Every rewrite would drop what follows a stray Ctrl-Z (the sections of other programs, and
  // the checker reads nothing after it either): nothing is written then.
  if (ini_has_stray_ctrl_z(path)) return -5;
  // Keeps the last failure while the later writes still run, so one bad insertion does not hold
  // back the remaining sections.
  int error = 0;
  // The old section goes first; a file without one is no failure.
  (void)ini_delete_values(path, "Vextrel", "*", "*");
  // These keys have one value each and go in together; Archiver and EXEExt repeat, one line per
  // value, and are inserted singly below.
  const std::vector<std::pair<std::string, std::string>> single = {
      {"Version", std::string(CONFIG_VERSION)},
      {"Work", config.Work},
      {"Recurse", yes_no(config.Recurse)},
      {"LogDupes", yes_no(config.LogDupes)},
      {"LogUploads", yes_no(config.LogUploads)},
      {"PercentEXE", std::to_string(config.PercentEXE)},
      {"PercentALL", std::to_string(config.PercentALL)},
  };
  if (ini_insert_values(path, "Vextrel", single) != 0) error = -3;

  // The count is capped at the array's size, so a larger one cannot index past the end; zero or
  // less writes no definition.
  const int archivers = std::min<int>(config.archiver_count, static_cast<int>(MAX_ARCHIVERS));
  for (int i = 0; i < archivers; ++i) {
    const ArchiverDef& def = config.archivers[static_cast<std::size_t>(i)];
    if (def.extension.empty()) continue;
    if (ini_insert_value(path, "Vextrel", "Archiver", def.extension) != 0) error = -3;
    if (ini_delete_values(path, def.extension, "*", "*") != 0) error = -3;
    std::vector<std::pair<std::string, std::string>> entries;
    // The table pairs each key with a member of the definition, so the keys written and their
    // order follow kArchiverFields.
    for (const ArchiverField& f : kArchiverFields) {
      entries.emplace_back(std::string(f.key), def.*f.member);
    }
    if (ini_insert_values(path, def.extension, entries) != 0) error = -3;
  }

  const int extensions = std::min<int>(config.exe_ext_count, static_cast<int>(MAX_EXE_EXTS));
  for (int i = 0; i < extensions; ++i) {
    if (ini_insert_value(path, "Vextrel", "EXEExt", config.EXEExt[static_cast<std::size_t>(i)]) != 0)
      error = -3;
  }
  return error;
}

int register_plugin(std::string_view ini_path) {
  FileStream file;
  if (file.open(ini_path, OpenMode::read, Share::deny_write, Translation::text) != DosError::ok)
    return -8;
  if (ini_read_values(file, "Morvaine", "Version").empty()) {
    (void)file.close();
    return 0;
  }
  // The values are copied out and the file is closed before the insertion below, which must write
  // the same file that this handle holds with deny-write sharing.
  const std::vector<std::string> plugins = ini_read_values(file, "Morvaine", "Plugins");
  (void)file.close();
  bool listed = false;
  for (const std::string& p : plugins) listed |= begins_with_nocase(p, "Vextrel");
  // Unregistered, the host never starts the checker: a failed insertion is a failed save.
  if (!listed && ini_insert_value(ini_path, "Morvaine", "Plugins", "Vextrel") != 0) return -3;
  return 1;
}

int save_config(Console& con, const DupeConfig& config, const SetupState& state) {
  // An error returns before the host is looked up, so neither a plug-in entry nor a batch change
  // follows a configuration that was not fully written.
  if (const int error = write_config(con, config, state); error != 0) return error;
  con.set_cursor_type(CursorShape::normal);
  set_colors(con, ScreenRole::text);
  con.clrscr();
  const int registered = register_plugin(state.ini_path);
  if (registered < 0) return registered;
  // Only a missing host family leads here; with a result of 1 the batch file is left alone. Not
  // found, already changed and declined all count as a successful save.
  if (registered == 0) {
    // Answered Y and not done, or not even testable: the sysop must not read "saved".
    if (patch_pcbtest(con, state) == PatchResult::failed) return -4;
    // The question box and the echoed key may still be on the screen, so it is cleared again
    // before the closing text.
    con.set_cursor_type(CursorShape::normal);
    set_colors(con, ScreenRole::text);
    con.clrscr();
  }
  con.cputs(kClosingText);
  return 0;
}

}  // namespace vx::setup
