/*
 * Replaces control bytes one for one, so a text keeps its length and offsets into it stay valid.
 */
#include "checker/driver/printable_name.h"

namespace vx {

void make_printable(std::string& text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would pass
    // the test for below 0x20.
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) text[i] = '?';
  }
}

std::string printable_name(std::string_view name) {
  std::string shown(name);
  make_printable(shown);
  return shown;
}

}  // namespace vx
