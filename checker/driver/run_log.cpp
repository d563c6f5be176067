/*
 * Collects log entries in one string and passes them to the file in larger pieces; until open
 * succeeds, the other calls do nothing.
 */
#include "checker/driver/run_log.h"

namespace vx {

bool RunLog::open(std::string_view path) {
  if (file_.is_open()) return true;
  const DosError e = file_.open(path, OpenMode::append, Share::deny_read_write, Translation::text);
  if (e == DosError::ok) gathered_.reserve(2 * kBuffer);
  return e == DosError::ok;
}

void RunLog::write(std::string_view entry) {
  if (!file_.is_open()) return;
  gathered_ += entry;
  // Tested after the append, so an entry is not split: 4090 bytes plus an entry of 20 go out as
  // one write of 4110.
  if (gathered_.size() >= kBuffer) write_gathered();
}

void RunLog::write_gathered() {
  if (!gathered_.empty()) (void)file_.write(gathered_);
  gathered_.clear();
}

void RunLog::flush() {
  if (!file_.is_open()) return;
  write_gathered();
  (void)file_.flush();
}

void RunLog::close() {
  if (!file_.is_open()) return;
  write_gathered();
  (void)file_.close();
}

}  // namespace vx
