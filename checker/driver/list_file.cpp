#include "checker/driver/list_file.h"

#include "checker/profile.h"
#include "config/ini_reader.h"

namespace vx {
namespace {

constexpr std::size_t kKeptBytes = 1024;   // what a too-long line keeps for its log line

}  // namespace

bool read_list_line(FileStream& list, ListLine& line) {
  line.text.clear();
  line.too_long = false;
  std::string piece;
  bool any = false;
  bool text_past_kept = false;   // a character that trimming keeps lies beyond kKeptBytes
  while (list.gets(piece, 256)) {
    any = true;
    const std::size_t room = kKeptBytes - line.text.size();
    line.text += piece.substr(0, room);
    if (piece.size() > room &&
        piece.find_first_not_of(" \r\n", room) != std::string::npos) {
      text_past_kept = true;
    }
    if (!piece.empty() && piece.back() == '\n') break;
  }
  if (!any) return false;
  trim_line_end(line.text);
  line.too_long =
      text_past_kept || line.text.size() > static_cast<std::size_t>(kProfile.list_line_max);
  return true;
}

}  // namespace vx
