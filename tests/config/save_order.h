#pragma once
// The setup program's save, as a sequence of writer calls in its fixed order, so that the
// tests can build MORVAINE.INI the way the setup program does: the [Vextrel] section deleted
// and written anew, each definition's Archiver line and section, the EXEExt lines, then the
// plug-in registration when the host family's section has a Version key.

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "config/dupe_config.h"
#include "config/ini_line.h"
#include "config/ini_reader.h"
#include "config/ini_writer.h"
#include "platform/file_stream.h"

namespace vx::test {

inline const char* yes_no(bool flag) { return flag ? "Yes" : "No"; }

// Number of writer calls that failed (the setup program turns any into its save error).
inline int save_in_setup_order(const std::string& path, const DupeConfig& config) {
  int failures = 0;
  (void)ini_delete_values(path, "Vextrel", "*", "*");
  failures += ini_insert_values(path, "Vextrel",
                                {{"Version", std::string(CONFIG_VERSION)},
                                 {"Work", config.Work},
                                 {"Recurse", yes_no(config.Recurse)},
                                 {"LogDupes", yes_no(config.LogDupes)},
                                 {"LogUploads", yes_no(config.LogUploads)},
                                 {"PercentEXE", std::to_string(config.PercentEXE)},
                                 {"PercentALL", std::to_string(config.PercentALL)}});
  for (int i = 0; i < config.archiver_count; ++i) {
    const ArchiverDef& d = config.archivers[static_cast<std::size_t>(i)];
    failures += ini_insert_value(path, "Vextrel", "Archiver", d.extension);
    failures += ini_delete_values(path, d.extension, "*", "*");
    failures += ini_insert_values(path, d.extension,
                                  {{"name", d.name},
                                   {"extension", d.extension},
                                   {"dearchiver", d.dearchiver},
                                   {"archiver", d.archiver},
                                   {"dearchivecommand", d.dearchivecommand},
                                   {"archivecommand", d.archivecommand},
                                   {"addcommentcommand", d.addcommentcommand},
                                   {"deletefilecommand", d.deletefilecommand},
                                   {"dearchiveparms", d.dearchiveparms},
                                   {"archiveparms", d.archiveparms},
                                   {"addcommentparms", d.addcommentparms},
                                   {"deletefileparms", d.deletefileparms}});
  }
  for (int i = 0; i < config.exe_ext_count; ++i) {
    failures += ini_insert_value(path, "Vextrel", "EXEExt", config.EXEExt[static_cast<std::size_t>(i)]);
  }

  FileStream file;
  if (file.open(path, OpenMode::read, Share::deny_write, Translation::text) != DosError::ok) {
    return failures + 1;
  }
  const bool host_installed = !ini_read_values(file, "Morvaine", "Version").empty();
  bool registered = false;
  for (const std::string& plugin : ini_read_values(file, "Morvaine", "Plugins")) {
    registered = registered || ini::starts_with_nocase(plugin, "Vextrel");
  }
  (void)file.close();
  if (host_installed && !registered) (void)ini_insert_value(path, "Morvaine", "Plugins", "Vextrel");
  return failures;
}

// The configuration of the worked example in docs/morvaine-ini.md: PKZIP and ARJ, EXE and COM.
inline DupeConfig example_config() {
  DupeConfig config;
  config.Version = std::string(CONFIG_VERSION);
  config.Work = "C:\\VEXTREL\\DUPEWORK";
  config.Recurse = true;
  config.LogDupes = false;
  config.LogUploads = false;
  config.PercentEXE = 1;
  config.PercentALL = 50;
  config.archiver_count = 2;
  config.archivers[0] = {"PKZIP", "ZIP", "PKUNZIP.EXE", "PKZIP.EXE", "", "", "", "",
                         "-n -d -o-", "-p -r", "-z <", "-d"};
  config.archivers[1] = {"ARJ", "ARJ", "ARJ.EXE", "ARJ.EXE", "x", "a", "c", "d",
                         "-& -y -n -jo", "-& -y -r", "-z", ""};
  config.exe_ext_count = 2;
  config.EXEExt[0] = "EXE";
  config.EXEExt[1] = "COM";
  return config;
}

}  // namespace vx::test
