#include "checker/driver/run_log.h"

namespace vx {

bool RunLog::open(std::string_view path) {
  if (file_.is_open()) return true;
  const DosError e = file_.open(path, OpenMode::append, Share::deny_read_write, Translation::text);
  return e == DosError::ok;
}

void RunLog::write(std::string_view entry) {
  if (file_.is_open()) (void)file_.write(entry);
}

void RunLog::close() {
  if (file_.is_open()) (void)file_.close();
}

}  // namespace vx
