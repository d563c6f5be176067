#include "checker/scan/directory_walk.h"

#include <string>

#include "checker/driver/command_line.h"
#include "checker/driver/log_entries.h"
#include "checker/driver/progress_screen.h"
#include "checker/scan/check_file.h"
#include "platform/dir_search.h"
#include "platform/file_ops.h"

namespace vx {
namespace {

constexpr std::uint8_t kPlainFiles = attr::read_only | attr::hidden | attr::system | attr::archive;

// The File: row for the files of a directory; returns the column where names go.
int start_file_row(Console& con, std::string_view path, std::string_view label) {
  int file_column = kFileColumn;
  if (label.empty()) {
    show_directory(con, path);
  } else {
    con.gotoxy(kFileColumn, kFileRow);
    con.cputs(screen_safe(label.substr(0, 60)));
    con.cputs(" -> ");
    file_column = con.wherey() == kFileRow ? con.wherex() : kFileColumn;
  }
  con.gotoxy(file_column, kFileRow);
  blank_to_line_end(con, kFileRow);
  return file_column;
}

}  // namespace

std::int16_t scan_directory(ScanContext& ctx, std::string_view directory,
                            std::string_view label, ScanMode mode) {
  std::string path(directory);
  if (!path.empty() && path.back() == '\\') path.pop_back();
  if (!path_fits(path)) {
    ctx.log.write(log_path_too_long(path));
    return 0;
  }
  const std::string pattern = path + "\\*.*";

  {
    DirSearch search;
    FindEntry entry;
    // The walk wants names and kinds only: no look at each entry's metadata, since the
    // check opens every file anyway and the subdirectory pass passes the files over.
    if (search.first(pattern, kPlainFiles, entry, Listing::names) == DosError::ok) {
      const int file_column = start_file_row(ctx.console, path, label);
      do {
        if (entry.attributes & attr::directory) continue;
        const std::string file_path = path + "\\" + entry.name;
        if (!path_fits(file_path)) {
          ctx.log.write(log_path_too_long(file_path));
          continue;
        }
        const std::int16_t r = check_file(ctx, file_path, file_column, mode, entry.name);
        if (r < 0) return r;
      } while (search.next(entry) == DosError::ok);
    }
  }

  if (!ctx.config.Recurse && !mode_always_recurses(mode)) return 0;

  DirSearch search;
  FindEntry entry;
  if (search.first(pattern, attr::directory, entry, Listing::names) != DosError::ok) return 0;
  do {
    // Plain files come back from a directory search as well; they hold nothing to walk.
    if (!(entry.attributes & attr::directory) || entry.name.starts_with(".")) continue;
    const std::string sub = path + "\\" + entry.name;
    if (!path_fits(sub)) {
      ctx.log.write(log_path_too_long(sub));
      continue;
    }
    (void)scan_directory(ctx, sub, "", mode);
  } while (search.next(entry) == DosError::ok);
  return 0;
}

}  // namespace vx
