#include "checker/scan/dearchive_command.h"

namespace vx {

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
  return c;
}

bool fits_command_line(std::string_view path) {
  for (const char ch : path) {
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
