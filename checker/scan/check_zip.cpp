/*
 * Checks an archive's members in one pass: the end record is found first, the walker built on it
 * refills a single member record, and each member is looked up and, if new, inserted before the
 * next is read. The counters belong to the context, so the every-ninth-member display carries on
 * from earlier files.
 */
#include "checker/scan/check_zip.h"

#include <string>

#include "checker/driver/log_entries.h"
#include "checker/driver/progress_screen.h"
#include "checker/scan/name_match.h"
#include "checker/scan/shared_file.h"
#include "checker/scan/zip_central.h"

namespace vx {

std::int16_t check_zip(ScanContext& ctx, std::string_view path, ScanMode mode) {
  Console& con = ctx.console;
  ScanCounters& c = ctx.counters;
  // Read before anything is drawn, since later output moves the cursor.
  const int name_column = con.wherex();

  FileStream archive = open_shared(path, 'r', 10);
  if (!archive.is_open()) {
    ctx.log.write(log_cannot_open_archive(path));
    return 1;
  }
  ZipEnd end;
  if (zip_find_end(archive, end) != ZIP_END_FOUND) {
    if (mode_is_build(mode)) ctx.log.write(log_no_central_dir(path));
    (void)archive.close();
    return 1;
  }

  ZipCentralWalker walker(archive, end);
  ZipMember member;
  std::vector<std::int32_t> sizes;   // one array for every member's lookup
  while (walker.next(member)) {
    // The stored name may hold any bytes; a NUL ends it, as it ended the C string it once was.
    // A view of the member's own name: nothing is copied per member.
    const std::string_view name =
        std::string_view(member.name).substr(0, member.name.find('\0'));
    ++c.processed;
    if (c.processed % 9 == 0) show_processed(con, c.processed);
    const bool exe = mode_counts_exes(mode) && is_exe_name(name, ctx.config);
    if (exe) ++c.exes;
    if (c.processed % 9 == 0) {
      con.gotoxy(name_column, kFileRow);
      con.cputs(screen_safe(name.substr(0, 60)));
      blank_to_line_end(con, kFileRow);
    }

    dupe_db_lookup(ctx.database, member.crc, sizes);
    if (sizes.empty() || sizes[0] < 0) {
      ctx.log.write(log_lookup_failure());
      continue;
    }
    bool found = false;
    const std::size_t n = static_cast<std::size_t>(sizes[0]);
    // Element 0 is the count and the sizes follow: with {2, 500, 700} and a member of 700 bytes, i
    // = 1 is passed over and i = 2 matches. Without an early exit, each equal size counts.
    for (std::size_t i = 1; i <= n && i < sizes.size(); ++i) {
      // Compared unsigned, so 3000000000 bytes match the stored value -1294967296.
      if (static_cast<std::uint32_t>(sizes[i]) != member.size) continue;
      found = true;
      ++c.dupes;
      if (exe) ++c.exe_dupes;
      show_dupes(con, c.dupes);
      if (ctx.config.LogDupes) ctx.log.write(log_dupe_in_zip(path, name));
    }
    if (!found) dupe_db_insert(ctx.database, member.crc, member.size);
  }

  (void)archive.close();
  con.gotoxy(name_column, kFileRow);
  return 0;
}

}  // namespace vx
