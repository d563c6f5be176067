/*
 * Finds programs by DOS path and turns known archivers into filled definitions. There are two
 * tables of values: detect_archivers applies a row for each program that find_on_path locates, and
 * fill_known_archiver applies one chosen by the typed extension. Both write through apply, which
 * pairs entry i of a column with kArchiverFields[i], so reordering that array means reordering
 * every column here.
 */
#include "setup/detect.h"

#include <array>

#include "platform/dir_search.h"
#include "platform/dos_env.h"
#include "platform/drive_map.h"
#include "platform/file_ops.h"
#include "setup/archiver_fields.h"
#include "setup/text_compare.h"

namespace vx::setup {

namespace {

// One column of a table: a value per field in the order of kArchiverFields; nullopt keeps
// the field as it was.
using Column = std::array<std::optional<std::string_view>, kArchiverFieldCount>;
// Not the same as "": an empty string clears the field, while this leaves its present text.
constexpr std::nullopt_t kept = std::nullopt;

struct Detected {
  std::string_view program;
  Column values;
};

// No entry here is `kept`, so a detected definition has all twelve fields overwritten. The first
// row is also the fallback when nothing is found, so a new row must not go before it.
const std::array<Detected, 4> kDetection{{
    {"PKUNZIP.EXE",
     {"PKZIP", "ZIP", "PKUNZIP.EXE", "PKZIP.EXE", "", "", "", "", "-n -d -o-", "-p -r", "-z <",
      "-d"}},
    {"ARJ.EXE",
     {"ARJ", "ARJ", "ARJ.EXE", "ARJ.EXE", "x", "a", "c", "d", "-& -y -n -jo", "-& -y -r", "-z",
      ""}},
    {"LHA.EXE",
     {"LHA", "LZH", "LHA.EXE", "LHA.EXE", "x", "a", "", "d", "/m2", "/m2", "", "/m2"}},
    {"RAR.EXE",
     {"RAR", "RAR", "RAR.EXE", "RAR.EXE", "x", "a", "c", "d", "-std -c- -y", "-std -c- -r",
      "-z", "-std -c- -y"}},
}};

struct FillIn {
  std::string_view prefix;
  Column values;
};

// The extension is mostly `kept`, so what the user typed stays: "zip" remains "zip". The RAR row
// does write it, turning "rar" into "RAR".
const std::array<FillIn, 5> kFillIn{{
    {"ZIP",
     {"PKZIP", kept, "PKUNZIP.EXE", "PKZIP.EXE", kept, kept, kept, kept, "-n -d", "-p -r",
      "-z <", "-d"}},
    {"ARJ",
     {"ARJ", kept, "ARJ.EXE", "ARJ.EXE", "x", "a", "c", "d", "-& -y -n -jo", "-& -y -r", "-z",
      kept}},
    {"LZH", {"LHA", kept, "LHA.EXE", "LHA.EXE", "x", "a", kept, "d", "/m2", "/m2", kept, "/m2"}},
    {"LHA", {"LHA", kept, "LHA.EXE", "LHA.EXE", "x", "a", kept, "d", "/m2", "/m2", kept, "/m2"}},
    {"RAR",
     {"RAR", "RAR", "RAR.EXE", "RAR.EXE", "x", "a", "c", "d", "-std -c- -y", "-std -c- -r", "-z",
      "-std -c- -y"}},
}};

void apply(ArchiverDef& def, const Column& column) {
  for (std::size_t i = 0; i < kArchiverFields.size(); ++i) {
    if (column[i]) def.*kArchiverFields[i].member = std::string(*column[i]);
  }
}

// The full path of `file_name` in `directory` when an entry of that name is there.
std::optional<std::string> look_in(std::string_view directory, std::string_view file_name) {
  std::string full;
  if (dos_full_path(directory, full) != DosError::ok) return std::nullopt;
  const std::string candidate = (full.ends_with('\\') ? full : full + "\\") +
                                std::string(file_name);
  DirSearch search;
  FindEntry entry;
  // With these bits the search also returns hidden and system files and directories, so a
  // directory named ARJ.EXE counts as a find.
  const std::uint8_t everything = attr::hidden | attr::system | attr::directory;
  if (search.first(candidate, everything, entry) != DosError::ok) return std::nullopt;
  return candidate;
}

}  // namespace

std::optional<std::string> find_on_path(std::string_view name) {
  const std::size_t cut = name.find_last_of("\\/:");
  const std::string_view file_name = cut == std::string_view::npos ? name : name.substr(cut + 1);
  // Wildcards have to be refused here: the directory search would take them as a pattern, and the
  // returned path would then hold the pattern instead of a real name.
  if (file_name.empty() || file_name == "." || file_name == ".." ||
      file_name.find_first_of("*?") != std::string_view::npos)
    return std::nullopt;
  // The name's own directory: "C:\UTIL\" for C:\UTIL\ARJ.EXE, "D:" for D:ARJ.EXE, "." for
  // a bare name (the current directory of the current drive).
  std::string own_directory = cut == std::string_view::npos ? "." : std::string(name.substr(0, cut + 1));
  // "D:" becomes "D:.", which names the current directory of that drive explicitly.
  if (own_directory.ends_with(':')) own_directory += '.';
  if (auto found = look_in(own_directory, file_name)) return found;
  const std::string path = dos_getenv("PATH").value_or("");
  std::size_t start = 0;
  // For "C:\DOS;D:" the entries start at 0 and 7; the last one stops at the size, 9, so start
  // becomes 10 and the loop ends. An unset PATH gives one empty entry, which is skipped.
  while (start <= path.size()) {
    std::size_t stop = path.find(';', start);
    if (stop == std::string::npos) stop = path.size();
    std::string entry = path.substr(start, stop - start);
    if (entry.ends_with(':')) entry += '.';
    if (!entry.empty()) {
      if (auto found = look_in(entry, file_name)) return found;
    }
    start = stop + 1;
  }
  return std::nullopt;
}

void detect_archivers(DupeConfig& config) {
  config.archiver_count = 0;
  for (const Detected& d : kDetection) {
    if (find_on_path(d.program)) {
      // The count serves as the next free index, so programs that are missing leave no gaps. Slots
      // beyond the final count are not emptied.
      apply(config.archivers[static_cast<std::size_t>(config.archiver_count)], d.values);
      ++config.archiver_count;
    }
  }
  if (config.archiver_count == 0) {
    apply(config.archivers[0], kDetection[0].values);
    config.archiver_count = 1;
  }
}

void fill_known_archiver(ArchiverDef& def) {
  if (def.extension.size() < 3) return;
  // Only three characters are compared, so anything typed after them does not affect the choice.
  const std::string_view first3 = std::string_view(def.extension).substr(0, 3);
  for (const FillIn& f : kFillIn) {
    if (equal_nocase(first3, f.prefix)) {
      apply(def, f.values);
      return;
    }
  }
}

}  // namespace vx::setup
