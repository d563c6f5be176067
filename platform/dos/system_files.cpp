#include "platform/dos/system_files.h"

#include "platform/host_calls.h"

namespace vx::dos {

SystemFiles::SystemFiles() {
  for (int i = 0; i < 5; ++i) {
    entries_[i].fd = i < 3 ? i : -1;
    entries_[i].borrowed = true;
    // Each standard entry is held by the checker's handle of the same number and stays open
    // for the life of the machine.
    entries_[i].references = 2;
  }
}

SystemFiles::~SystemFiles() {
  for (SystemFile& f : entries_) {
    if (f.references > 0 && !f.borrowed && f.fd >= 0) (void)host().close(f.fd);
  }
}

std::optional<std::uint8_t> SystemFiles::add(int fd, std::string host_path) {
  for (int i = 5; i < kSize; ++i) {
    if (entries_[i].references == 0) {
      entries_[i] = SystemFile{fd, 1, false, std::move(host_path)};
      return static_cast<std::uint8_t>(i);
    }
  }
  return std::nullopt;
}

SystemFile* SystemFiles::get(std::uint8_t index) {
  if (index >= kSize || entries_[index].references == 0) return nullptr;
  return &entries_[index];
}

void SystemFiles::add_reference(std::uint8_t index) {
  if (SystemFile* f = get(index)) ++f->references;
}

void SystemFiles::release(std::uint8_t index) {
  SystemFile* f = get(index);
  if (!f) return;
  if (--f->references == 0 && !f->borrowed && f->fd >= 0) {
    (void)host().close(f->fd);
    f->fd = -1;
  }
  if (f->borrowed && f->references == 0) f->references = 1;   // devices never go away
}

int SystemFiles::in_use() const {
  int n = 0;
  for (const SystemFile& f : entries_) n += f.references > 0;
  return n;
}

}  // namespace vx::dos
