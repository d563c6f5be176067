/*
 * Tells file kinds from the end of a path through one case-blind comparison, shared by the ZIP
 * test and the three-character extension test that both configured lookups run over their tables.
 */
#include "checker/scan/name_match.h"

#include <algorithm>
#include <cctype>

namespace vx {
namespace {

bool equal_ci(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // toupper is undefined for negative values other than EOF, which a signed char above
           // 7Fh would give.
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace

bool is_zip_name(std::string_view path) {
  return path.size() >= 4 && equal_ci(path.substr(path.size() - 4), ".ZIP");
}

bool extension_matches(std::string_view path, std::string_view entry) {
  // A shorter path would make size() - 3 wrap around and substr throw.
  if (entry.size() < 3 || path.size() < 3) return false;
  return equal_ci(path.substr(path.size() - 3), entry.substr(0, 3));
}

bool is_exe_name(std::string_view path, const DupeConfig& config) {
  const int n = std::clamp<int>(config.exe_ext_count, 0, static_cast<int>(MAX_EXE_EXTS));
  for (int i = 0; i < n; ++i) {
    if (extension_matches(path, config.EXEExt[i])) return true;
  }
  return false;
}

const ArchiverDef* archiver_for(std::string_view path, const DupeConfig& config) {
  const int n = std::clamp<int>(config.archiver_count, 0, static_cast<int>(MAX_ARCHIVERS));
  for (int i = 0; i < n; ++i) {
    // The pointer leads into config and lasts only as long as it.
    if (extension_matches(path, config.archivers[i].extension)) return &config.archivers[i];
  }
  return nullptr;
}

std::string_view last_component(std::string_view path) {
  const std::size_t cut = path.find_last_of("\\/:");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

}  // namespace vx
