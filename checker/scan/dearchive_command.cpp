/*
 * Builds a dearchiver's arguments in two forms side by side, one line for a runner that splits it
 * and a word list for a direct start. Only the word list gets absolute paths; the line carries
 * both paths as they were given. The path test at the end is separate, and the builder does not
 * call it.
 */
#include "checker/scan/dearchive_command.h"

#include "platform/drive_map.h"

namespace vx {
namespace {

void append_words(std::vector<std::string>& words, std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    // Trailing blanks leave an empty stretch here, so "x  -y " gives just "x" and "-y".
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
}

// The absolute DOS form of a path, or the path as given when it has none (an unmapped drive).
std::string full_form(std::string_view path) {
  std::string full;
  return dos_full_path(path, full) == DosError::ok ? full : std::string(path);
}

}  // namespace

DearchiveCommand dearchive_command(const ArchiverDef& archiver, std::string_view archive_path,
                                   std::string_view work_dir) {
  DearchiveCommand c;
  c.program = archiver.dearchiver;
  c.arguments = archiver.dearchivecommand;
  c.arguments += ' ';
  c.arguments += archive_path;
  c.arguments += ' ';
  c.arguments += archiver.dearchiveparms;
  c.arguments += ' ';
  c.arguments += work_dir;
  c.arguments += '\\';

  append_words(c.words, archiver.dearchivecommand);
  c.words.push_back(full_form(archive_path));
  append_words(c.words, archiver.dearchiveparms);
  std::string work = full_form(work_dir);
  // A drive root such as "C:\" already ends in the separator and must not get a second.
  if (!work.ends_with('\\')) work += '\\';
  c.words.push_back(std::move(work));
  return c;
}

bool fits_command_line(std::string_view path) {
  for (const char ch : path) {
    // Unsigned, so that bytes from 0x80 up are not taken as negative and refused as control
    // characters.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) return false;
    switch (c) {
      case ' ': case '<': case '>': case '|': case '"': case '*': case '?':
        return false;
      default:
        break;
    }
  }
  return true;
}

}  // namespace vx
