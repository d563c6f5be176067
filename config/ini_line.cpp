/*
 * Classifies one line piece at a time as header, entry or neither, and checks text for characters
 * that would break the file's line structure. The matchers keep no state, so the caller must track
 * which section it is in. Pieces come through a text stream, while the Ctrl-Z scan needs a binary
 * one, where that character stays visible.
 */
#include "config/ini_line.h"

#include "config/ini_reader.h"

namespace vx::ini {
namespace {

char upper_ascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool is_line_end_or_blank(char c) { return c == ' ' || c == '\r' || c == '\n'; }

}  // namespace

bool read_piece(FileStream& file, std::string& piece) {
  piece.clear();
  return file.gets(piece, INI_LINE_MAX - 1) && !piece.empty();
}

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (upper_ascii(text[i]) != upper_ascii(prefix[i])) return false;
  }
  return true;
}

bool header_matches(std::string_view line, std::string_view section) {
  if (!is_header(line)) return false;
  std::string_view rest = line.substr(1);
  if (!starts_with_nocase(rest, section)) return false;
  rest.remove_prefix(section.size());
  // The name must end here: [LZH] is not the section LZ, [VextrelOld] not Vextrel.
  std::size_t i = 0;
  while (i < rest.size() && rest[i] == ' ') ++i;
  // Whatever follows the "]" is ignored: "[LZH] old" still names LZH.
  if (i == rest.size() || rest[i] == ']') return true;
  for (; i < rest.size(); ++i) {
    if (!is_line_end_or_blank(rest[i])) return false;
  }
  return true;
}

std::optional<std::string_view> entry_value(std::string_view line, std::string_view key) {
  if (!starts_with_nocase(line, key) || line.size() <= key.size() || line[key.size()] != '=') {
    return std::nullopt;
  }
  // With no "=" in the key, this finds the one just checked, so "Work=A=B" yields "A=B".
  return line.substr(line.find('=') + 1);
}

TextEnd text_end(FileStream& binary) {
  // Kept across reads, so a Ctrl-Z ending one block still governs the next.
  bool after_ctrl_z = false;
  char buffer[4096];
  for (;;) {
    const std::size_t n = binary.read(buffer, sizeof buffer);
    for (std::size_t i = 0; i < n; ++i) {
      const char c = buffer[i];
      if (!after_ctrl_z) {
        after_ctrl_z = c == '\x1a';
      } else if (c != '\r' && c != '\n') {
        return TextEnd::stray_ctrl_z;
      }
    }
    // Tested before the short count, which a failed read can also give.
    if (binary.error()) return TextEnd::read_error;
    if (n < sizeof buffer) return TextEnd::clean;
  }
}

bool is_writable_text(std::string_view text) {
  // The explicit length keeps NUL and the Ctrl-Z after it in the set.
  return text.find_first_of(std::string_view("\r\n\0\x1a", 4)) == std::string_view::npos;
}

}  // namespace vx::ini
