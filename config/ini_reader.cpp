/*
 * Scans the stream from its start on each call, first for the section's header, then through its
 * entries until the next header.
 */
#include "config/ini_reader.h"

#include <new>

#include "config/ini_line.h"

namespace vx {

std::string& trim_line_end(std::string& text) {
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r' || text[end - 1] == ' ')) {
    --end;
  }
  text.erase(end);
  return text;
}

std::vector<std::string> ini_read_values(FileStream& file, std::string_view section,
                                         std::string_view key) {
  std::vector<std::string> values;
  // Rewinding lets calls for different keys share one open stream in any order.
  if (key.size() > INI_KEY_MAX || !file.seek(0)) return values;
  try {
    std::string line;
    bool found = false;
    while (!found && ini::read_piece(file, line)) found = ini::header_matches(line, section);
    if (!found) return values;
    while (ini::read_piece(file, line) && !ini::is_header(line)) {
      // Trimming first keeps the line end out of the length check below.
      trim_line_end(line);
      const auto value = ini::entry_value(line, key);
      // An empty value, as from "Work=", is kept and so differs from an absent key.
      if (value && value->size() <= INI_VALUE_MAX) values.emplace_back(*value);
    }
  } catch (const std::bad_alloc&) {
    // Callers take no values as an absent key; a half-filled list would be a wrong one.
    values.clear();
  }
  return values;
}

}  // namespace vx
