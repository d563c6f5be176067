#pragma once
// The state a FileStream's buffering backend shares with the stream: the descriptor, the
// position and what went wrong. Both backends (the windows of platform/file_window.h and the
// held blocks of platform/held_blocks.h) work on one cursor, so the stream can switch from
// one to the other without moving its position or its error state. Internal to platform/.

#include <cstdint>

#include "platform/dos_error.h"

namespace vx {

struct StreamCursor {
  int fd = -1;
  bool at_eof = false;            // a read hit the end
  bool failed = false;            // a transfer failed; `last` says why
  DosError last = DosError::ok;
  std::int64_t pos = 0;           // the stream's position in the file's bytes

  void fail(DosError error) {
    failed = true;
    last = error;
  }
};

}  // namespace vx
