#include "platform/boot_id.h"

#include <fcntl.h>

#include "platform/host_calls.h"

namespace vx {

std::string host_boot_id() {
  const int fd = host().open(BOOT_ID_PATH, O_RDONLY | O_NOCTTY, 0);
  if (fd < 0) return {};
  // One read more than the limit allows tells an over-long id from one that fits.
  char buffer[BOOT_ID_MAX + 2];
  std::size_t got = 0;
  while (got < sizeof buffer) {
    const ssize_t n = host().read(fd, buffer + got, sizeof buffer - got);
    if (n < 0) {
      host().close(fd);
      return {};
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  host().close(fd);
  std::string id(buffer, got);
  while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
  if (id.size() > BOOT_ID_MAX) return {};
  return id;
}

}  // namespace vx
