/*
 * Edits the first section of a given name by streaming the INI file through an IniRewrite. The
 * writers check their arguments, call begin(), then read piece by piece, copying or dropping each
 * and adding new lines, and finish with commit(), which installs the result. The loops do not test
 * for read or write errors; IniRewrite remembers them until commit() returns 1.
 */
#include "config/ini_writer.h"

#include <cstdint>
#include <limits>

#include "config/ini_line.h"
#include "config/ini_rewrite.h"

namespace vx {
namespace {

bool path_ok(std::string_view path) {
  // A path ending in "~" is its own temporary name: the leftover deletion would remove it.
  return !path.empty() && path.size() <= INI_PATH_MAX && path.back() != '~' &&
         ini::is_writable_text(path);
}

bool section_ok(std::string_view section) {
  return section.size() <= INI_SECTION_MAX && ini::is_writable_text(section);
}

// Accepts an empty key and one holding "[" or "=", which a delete may compare with; written_key_ok
// refuses these for the inserters.
bool key_ok(std::string_view key) {
  return key.size() <= INI_KEY_MAX && ini::is_writable_text(key);
}

// A key that the inserters write must read back as the same key of an entry line.
bool written_key_ok(std::string_view key) {
  return key_ok(key) && !key.empty() && key[0] != '[' && key.find('=') == std::string_view::npos;
}

bool value_ok(std::string_view value) {
  return value.size() <= INI_VALUE_MAX && ini::is_writable_text(value);
}

bool begins_with_star(std::string_view text) { return !text.empty() && text[0] == '*'; }

// Whether ini_delete_values drops this line of the matching section (key not "*").
bool line_goes(std::string_view line, std::string_view key, std::string_view value) {
  // Key PLUG and value a against "Plugins=ABC": the prefix matches, the first "=" is at index 7
  // and "ABC" begins with "a", so the line goes. "Plugins= ABC" stays, because the blank after "="
  // is compared too.
  if (!ini::starts_with_nocase(line, key)) return false;
  if (begins_with_star(value)) return true;
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return false;
  return ini::starts_with_nocase(line.substr(equals + 1), value);
}

}  // namespace

bool ini_has_stray_ctrl_z(std::string_view path) {
  FileStream file;
  if (file.open(path, OpenMode::read, Share::deny_write) != DosError::ok) return false;
  const bool stray = ini::text_end(file) == ini::TextEnd::stray_ctrl_z;
  (void)file.close();
  return stray;
}

int ini_delete_values(std::string_view path, std::string_view section, std::string_view key,
                      std::string_view value) {
  if (!path_ok(path) || !section_ok(section) || !key_ok(key) || !value_ok(value)) return 1;
  ini::IniRewrite rewrite;
  if (rewrite.begin(path) != 0) return 1;
  if (rewrite.ini_missing()) return rewrite.leave_temporary();

  const bool whole_section = begins_with_star(key);
  // The state only moves forward, so a later section of the same name is copied untouched.
  enum class Where { before, inside, after } where = Where::before;
  std::string line;
  while (rewrite.read(line)) {
    switch (where) {
      case Where::before:
        if (ini::header_matches(line, section)) {
          where = Where::inside;
          if (whole_section) {
            rewrite.drop();
            break;
          }
        }
        rewrite.copy(line);
        break;
      case Where::inside:
        // Tested before the key, so the next header ends the section and is kept, even when it
        // repeats the same name.
        if (ini::is_header(line)) {
          where = Where::after;
          rewrite.copy(line);
        } else if (whole_section || line_goes(line, key, value)) {
          rewrite.drop();
        } else {
          rewrite.copy(line);
        }
        break;
      case Where::after:
        rewrite.copy(line);
        break;
    }
  }
  return rewrite.commit();
}

int ini_insert_values(std::string_view path, std::string_view section,
                      const std::vector<std::pair<std::string, std::string>>& entries) {
  if (!path_ok(path) || !section_ok(section) ||
      entries.size() > static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max())) {
    return 1;
  }
  // Every entry is checked before begin(), so one bad entry refuses the whole batch with no file
  // touched.
  for (const auto& [key, value] : entries) {
    if (!written_key_ok(key) || !value_ok(value)) return 1;
  }
  ini::IniRewrite rewrite;
  if (rewrite.begin(path) != 0) return 1;

  bool inserted = false;
  // Sets the flag even when there are no entries; otherwise a header already found would be
  // appended a second time.
  auto write_entries = [&] {
    for (const auto& [key, value] : entries) rewrite.write_entry(key, value);
    inserted = true;
  };
  std::string line;
  while (rewrite.read(line)) {
    rewrite.copy(line);
    if (!inserted && ini::header_matches(line, section)) write_entries();
  }
  if (!inserted) {
    // No such section (or no file at all): it goes to the end, header first.
    rewrite.write_header(section);
    write_entries();
  }
  return rewrite.commit();
}

int ini_insert_value(std::string_view path, std::string_view section, std::string_view key,
                     std::string_view value) {
  return ini_insert_values(path, section, {{std::string(key), std::string(value)}});
}

}  // namespace vx
