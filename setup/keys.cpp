#include "setup/keys.h"

namespace vx::setup {

int read_key(Console& con) {
  const int first = con.get_key();
  if (first != 0) return first;   // an ordinary byte, or kEndOfInput
  const int scan = con.get_key();
  if (scan == kEndOfInput) return kEndOfInput;
  return kExtended + scan;
}

}  // namespace vx::setup
