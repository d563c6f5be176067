#include "checker/scan/check_file.h"

#include <cstdio>
#include <string>

#include "checker/driver/log_entries.h"
#include "checker/driver/progress_screen.h"
#include "checker/scan/check_zip.h"
#include "checker/profile.h"
#include "checker/scan/dearchive.h"
#include "checker/scan/dearchive_command.h"
#include "checker/scan/name_match.h"
#include "checker/scan/shared_file.h"
#include "platform/dir_search.h"
#include "platform/file_ops.h"

namespace vx {
namespace {

// The file's name as its directory lists it. When the entry cannot be found (or the name
// holds wildcard characters, which a search would take as a pattern) the last component of
// the path as given stands in for it.
std::string bare_name(std::string_view path) {
  const std::string_view given = last_component(path);
  if (given.find_first_of("*?") != std::string_view::npos) return std::string(given);
  DirSearch search;
  FindEntry entry;
  const std::uint8_t all_files = attr::read_only | attr::hidden | attr::system | attr::archive;
  if (search.first(path, all_files, entry) == DosError::ok) return entry.name;
  return std::string(given);
}

}  // namespace

std::int16_t check_file(ScanContext& ctx, std::string_view path, int file_column,
                        ScanMode mode, std::string_view listed_name) {
  Console& con = ctx.console;
  ScanCounters& c = ctx.counters;
  const std::string name =
      screen_safe(listed_name.empty() ? bare_name(path) : std::string(listed_name));

  if (mode_reads_zip(mode) && is_zip_name(path)) {
    con.gotoxy(file_column, kFileRow);
    con.cputs(name);
    con.cputs(" -> ");
    return check_zip(ctx, path, mode);
  }

  if (mode_dearchives(mode)) {
    if (const ArchiverDef* archiver = archiver_for(path, ctx.config)) {
      // A name that the dearchiver's command line would read as redirections or a second
      // argument never reaches it; the upload is checked by its own signature instead.
      if (kProfile.has_runner && !fits_command_line(path)) {
        ctx.log.write(log_not_dearchived(path));
      } else {
        const DearchiveFn dearchive = ctx.dearchive ? ctx.dearchive : dearchive_and_check;
        return dearchive(ctx, path, *archiver);
      }
    }
  }

  if (!mode_checks_plain(mode)) return 1;

  if (c.processed % 3 == 0) {
    con.gotoxy(file_column, kFileRow);
    con.cputs(name);
    blank_to_line_end(con, kFileRow);
  }

  // One open gives both the size and the CRC.
  const FileSignature sig = file_signature(path);
  const std::uint32_t size = sig.size;
  const std::uint32_t crc = sig.crc;
  const bool complete = sig.complete;
  // An empty file has the signature (0, 0) and counts as unreadable, as a file that cannot be
  // opened does. A file that could not be read to its measured size (it shrank meanwhile)
  // has no signature that could be recorded.
  if ((size == 0 && crc == 0) || !complete) {
    ctx.log.write(log_cannot_open(path));
    return 1;
  }

  ++c.processed;
  const bool exe = mode_counts_exes(mode) && is_exe_name(path, ctx.config);
  if (exe) ++c.exes;
  if (c.processed % 3 == 0) show_processed(con, c.processed);

  const std::vector<std::int32_t> sizes = dupe_db_lookup(ctx.database, crc);
  if (sizes.empty() || sizes[0] < 0) {
    ctx.log.write(log_lookup_failure());
    return 0;
  }
  bool found = false;
  const std::size_t n = static_cast<std::size_t>(sizes[0]);
  for (std::size_t i = 1; i <= n && i < sizes.size(); ++i) {
    if (static_cast<std::uint32_t>(sizes[i]) != size) continue;
    found = true;
    ++c.dupes;
    if (exe) ++c.exe_dupes;
    show_dupes(con, c.dupes);
    if (ctx.config.LogDupes) ctx.log.write(log_dupe(path));
  }
  if (!found) dupe_db_insert(ctx.database, crc, size);
  return 0;
}

}  // namespace vx
