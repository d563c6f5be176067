#pragma once
// The system file table (SFT): the open files of the machine. A program's handle table holds
// SFT indexes; an SFT entry holds the host file descriptor and a count of the handles that
// refer to it. The first five entries are the standard devices: 0 standard input, 1
// standard output, 2 standard error (the host's descriptors 0, 1 and 2, borrowed: never
// closed), 3 AUX and 4 PRN (devices without a host descriptor: writes are discarded, reads
// give end of file).

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace vx::dos {

struct SystemFile {
  int fd = -1;                 // host descriptor; -1 for a device without one
  std::uint16_t references = 0;   // 0: the entry is free
  bool borrowed = false;       // the host descriptor belongs to the process, not to us
  std::string host_path;       // for files: where it lies on the host
};

class SystemFiles {
 public:
  static constexpr int kSize = 40;
  static constexpr std::uint8_t kUnused = 0xFF;   // a handle-table entry that is closed

  SystemFiles();
  ~SystemFiles();   // closes the host descriptors it owns
  SystemFiles(const SystemFiles&) = delete;
  SystemFiles& operator=(const SystemFiles&) = delete;

  // A new entry for a host descriptor that the table takes over (closed on the last
  // release). nullopt when the table is full; the caller still owns fd then.
  std::optional<std::uint8_t> add(int fd, std::string host_path);
  SystemFile* get(std::uint8_t index);
  void add_reference(std::uint8_t index);
  // Drops one reference; the last one closes the host descriptor unless it is borrowed.
  void release(std::uint8_t index);
  int in_use() const;   // entries with references

 private:
  std::array<SystemFile, kSize> entries_{};
};

}  // namespace vx::dos
