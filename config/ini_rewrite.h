#pragma once
// One rewrite of an INI file through its temporary file: the frame that the three writers of
// config/ini_writer.h share. Internal to config/.
//
// begin() deletes a leftover temporary file, creates a new one and opens the INI file; the
// writer then reads the INI file piece by piece and says for each piece whether it is copied
// or dropped, and writes its own lines in between; commit() closes both files and puts the
// temporary file in the place of the INI file, atomically. Any failed read or write, or a
// replacement that is refused, makes commit() fail, leaves the INI file as it was and
// removes the temporary file.

#include <string>
#include <string_view>

#include "platform/file_stream.h"

namespace vx::ini {

class IniRewrite {
 public:
  IniRewrite() = default;
  IniRewrite(const IniRewrite&) = delete;
  IniRewrite& operator=(const IniRewrite&) = delete;

  // 0 when both files are ready (or the INI file does not exist, see ini_missing()); 1 when
  // the temporary file cannot be made, or the INI file exists but cannot be opened or holds a
  // stray Ctrl-Z (ini_has_stray_ctrl_z). `path` has been checked by the caller (length, not
  // ending in "~").
  int begin(std::string_view path);
  bool ini_missing() const { return missing_; }

  // The next piece of the INI file; false at its end.
  bool read(std::string& piece);
  // Writes `piece` exactly as it was read.
  void copy(std::string_view piece);
  // Leaves a piece out. A line of the output left unfinished by the piece before is ended.
  void drop();
  // Writes "[section]" or "key=value" as a line of its own.
  void write_header(std::string_view section);
  void write_entry(std::string_view key, std::string_view value);

  // Closes both files and installs the temporary file as the INI file. 0, or 1 with the
  // temporary file removed.
  int commit();
  // Closes the (empty) temporary file and leaves it where it is; the INI file is untouched.
  // For a delete on a missing INI file, which has nothing to change. Returns 0.
  int leave_temporary();

 private:
  bool ends_cleanly() const;
  void end_open_line();
  void put(std::string_view text);

  std::string path_;
  std::string temp_path_;
  FileStream ini_;
  FileStream temp_;
  bool missing_ = false;
  bool failed_ = false;
  bool at_line_start_ = true;
};

// The temporary name of an INI path: its last character replaced by "~".
std::string temporary_path(std::string_view path);

}  // namespace vx::ini
