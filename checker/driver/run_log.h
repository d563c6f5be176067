#pragma once
// The run log VEXTREL.LOG: opened once per run for appending as a DOS text file (a written
// "\r\n" reaches the disk as "\r\r\n"), held for exclusive use, with a single try. A log that
// cannot be opened (held by another run, no rights) leaves the run without a log and without
// a message. Write errors are not looked at: the log never stops a run.
//
// Entries are gathered in memory and reach the file in pieces of about kBuffer bytes, and
// whatever is left at close (or when the RunLog goes), as a buffered C stream would write
// them: an upload check that logs a duplicate per member costs one write per few dozen
// entries instead of one per entry. The bytes on disk are the same; a run that is killed
// loses at most the entries of its last piece, and none gathered before a flush.

#include <string>
#include <string_view>

#include "platform/file_stream.h"

namespace vx {

class RunLog {
 public:
  static constexpr std::size_t kBuffer = 4096;

  RunLog() = default;
  ~RunLog() { close(); }
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  // One attempt to open `path`; true when the log is now open.
  bool open(std::string_view path);
  bool is_open() const { return file_.is_open(); }
  // Appends `entry` when the log is open; nothing otherwise.
  void write(std::string_view entry);
  // Hands every entry gathered so far to the file system, so that a process end without
  // clean-up (a child program that ends the run, a failed swap read-back) loses none.
  void flush();
  // Writes what is gathered and closes the file; nothing when the log is not open.
  void close();

 private:
  void write_gathered();

  FileStream file_;
  std::string gathered_;   // entries not yet written
};

}  // namespace vx
