#pragma once
// The run log VEXTREL.LOG: opened once per run for appending as a DOS text file (a written
// "\r\n" reaches the disk as "\r\r\n"), held for exclusive use, with a single try. A log that
// cannot be opened (held by another run, no rights) leaves the run without a log and without
// a message. Write errors are not looked at: the log never stops a run.

#include <string>
#include <string_view>

#include "platform/file_stream.h"

namespace vx {

class RunLog {
 public:
  // One attempt to open `path`; true when the log is now open.
  bool open(std::string_view path);
  bool is_open() const { return file_.is_open(); }
  // Appends `entry` when the log is open; nothing otherwise.
  void write(std::string_view entry);
  void close();

 private:
  FileStream file_;
};

}  // namespace vx
