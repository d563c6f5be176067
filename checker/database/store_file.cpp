#include "checker/database/store_file.h"

#include <chrono>
#include <thread>

#include "checker/profile.h"
#include "platform/file_ops.h"

namespace vx {

bool open_store_file(std::string_view path, char mode, FileStream& stream, int tries) {
  const bool update = mode == 'w' || mode == 'W';
  const bool read = mode == 'r' || mode == 'R';
  if (!update && !file_exists(path)) return false;
  for (int attempt = 0; attempt < tries; ++attempt) {
    if (update) {
      if (!file_exists(path)) {
        FileStream created;
        if (created.open(path, OpenMode::create_new, Share::deny_read_write) == DosError::ok)
          (void)created.close();
      }
      if (stream.open(path, OpenMode::update, Share::deny_read_write) == DosError::ok) return true;
    } else if (read) {
      if (stream.open(path, OpenMode::read, Share::deny_write) == DosError::ok) return true;
    }
    if (kProfile.retry_pause_ms > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(kProfile.retry_pause_ms));
  }
  return false;
}

std::string store_file_name(std::string_view base, std::string_view extension) {
  std::string name(base);
  name += extension;
  return name;
}

std::string temp_hash_name(std::string_view base) {
  const std::size_t cut = base.find_last_of("\\/:");
  std::string name(cut == std::string_view::npos ? std::string_view{} : base.substr(0, cut + 1));
  name += "TEMPHASH.~~~";
  return name;
}

}  // namespace vx
