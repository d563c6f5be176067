#include "config/ini_rewrite.h"

#include "config/ini_line.h"
#include "platform/file_ops.h"

namespace vx::ini {

std::string temporary_path(std::string_view path) {
  std::string temp(path);
  if (!temp.empty()) temp.back() = '~';
  return temp;
}

int IniRewrite::begin(std::string_view path) {
  path_ = std::string(path);
  temp_path_ = temporary_path(path);

  // A temporary file that another writer holds open is in use, not left over. The host lets
  // an open file be deleted where DOS does not, so ask its sharing mode first.
  if (file_exists(temp_path_)) {
    FileStream probe;
    if (probe.open(temp_path_, OpenMode::read, Share::deny_read_write) ==
        DosError::sharing_violation) {
      return 1;
    }
    (void)probe.close();
  }
  const DosError deleted = delete_file(temp_path_);
  if (deleted == DosError::access_denied || deleted == DosError::sharing_violation) return 1;

  // create_new: a writer that made the file since the deletion above keeps it.
  if (temp_.open(temp_path_, OpenMode::create_new, Share::deny_read_write, Translation::text) !=
      DosError::ok) {
    return 1;
  }

  const DosError opened = ini_.open(path_, OpenMode::read, Share::deny_write, Translation::text);
  if (opened == DosError::file_not_found) {
    missing_ = true;
  } else if (opened != DosError::ok || !ends_cleanly()) {
    // The file is there but held or refused, or its text stops at a Ctrl-Z before its end:
    // building a new one from what a text stream reads of it would lose the rest.
    if (opened == DosError::ok) (void)ini_.close();
    (void)temp_.close();
    (void)delete_file(temp_path_);
    return 1;
  }
  return 0;
}

bool IniRewrite::ends_cleanly() const {
  // A second look at the same bytes, untranslated; the deny-write open above keeps them as
  // they are meanwhile.
  FileStream binary;
  if (binary.open(path_, OpenMode::read, Share::deny_write) != DosError::ok) return false;
  const bool clean = text_end(binary) == TextEnd::clean;
  (void)binary.close();
  return clean;
}

bool IniRewrite::read(std::string& piece) { return !missing_ && read_piece(ini_, piece); }

void IniRewrite::put(std::string_view text) {
  if (temp_.write(text) != text.size()) failed_ = true;
  if (!text.empty()) at_line_start_ = text.back() == '\n';
}

void IniRewrite::end_open_line() {
  if (!at_line_start_) put("\n");
}

void IniRewrite::copy(std::string_view piece) { put(piece); }

void IniRewrite::drop() { end_open_line(); }

void IniRewrite::write_header(std::string_view section) {
  end_open_line();
  put("[");
  put(section);
  put("]\n");
}

void IniRewrite::write_entry(std::string_view key, std::string_view value) {
  end_open_line();
  put(key);
  put("=");
  put(value);
  put("\n");
}

int IniRewrite::commit() {
  if (!missing_) {
    if (ini_.error()) failed_ = true;
    (void)ini_.close();
  }
  if (temp_.error() || temp_.close() != DosError::ok) failed_ = true;
  // A temporary file that is not the whole new file, or that cannot take the INI file's
  // place, is of no use to anyone; it is this writer's own (made by create_new), so it goes.
  if (failed_ || replace_file(temp_path_, path_) != DosError::ok) {
    (void)delete_file(temp_path_);
    return 1;
  }
  return 0;
}

int IniRewrite::leave_temporary() {
  (void)temp_.close();
  return 0;
}

}  // namespace vx::ini
