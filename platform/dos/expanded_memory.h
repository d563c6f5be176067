#pragma once
// The expanded-memory manager stand-in (the services of interrupt 67h). Pages of 16 KiB
// live in host memory; the page frame is four 16 KiB windows in the address space at
// `page_frame`:0000. Mapping a logical page into a window copies the page in, and the page
// that was mapped there before is copied back out first, so that what a program writes
// through the frame is kept exactly as bank switching would keep it.
//
// Results are the manager's status bytes: 0 success, otherwise one of the kEms* codes.
// A fault hook (fail_map_after) makes the n-th later map fail with kEmsInternal, for tests
// of the paths that only a broken manager reaches.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "platform/dos/real_memory.h"

namespace vx::dos {

inline constexpr std::uint32_t kEmsPageSize = 16384;
inline constexpr int kEmsFramePages = 4;

inline constexpr std::uint8_t kEmsOk = 0x00;
inline constexpr std::uint8_t kEmsInternal = 0x80;
inline constexpr std::uint8_t kEmsInvalidHandle = 0x83;
inline constexpr std::uint8_t kEmsNoHandles = 0x85;
inline constexpr std::uint8_t kEmsMoreThanTotal = 0x87;
inline constexpr std::uint8_t kEmsMoreThanFree = 0x88;
inline constexpr std::uint8_t kEmsZeroPages = 0x89;
inline constexpr std::uint8_t kEmsLogicalRange = 0x8A;
inline constexpr std::uint8_t kEmsPhysicalRange = 0x8B;

class ExpandedMemory {
 public:
  ExpandedMemory(RealMemory& memory, std::uint16_t page_frame, std::uint16_t total_pages);

  std::uint8_t status() const { return kEmsOk; }                // 40h
  std::uint16_t page_frame() const { return page_frame_; }      // 41h
  std::uint16_t total_pages() const { return total_pages_; }    // 42h
  std::uint16_t free_pages() const;
  std::uint8_t version() const { return 0x40; }                 // 46h, BCD 4.0

  std::uint8_t allocate(std::uint16_t pages, std::uint16_t& handle);   // 43h
  // 44h: logical 0xFFFF unmaps the window.
  std::uint8_t map(std::uint16_t handle, std::uint8_t physical, std::uint16_t logical);
  std::uint8_t deallocate(std::uint16_t handle);                       // 45h
  std::size_t handles_in_use() const { return handles_.size(); }

  // Fault hook: the n-th map call from now fails (1 = the next one); 0 = never.
  int fail_map_after = 0;

 private:
  struct Window {
    std::uint16_t handle = 0;
    std::uint16_t logical = 0;
  };
  void copy_out(int physical);   // window -> its page

  RealMemory& memory_;
  std::uint16_t page_frame_;
  std::uint16_t total_pages_;
  std::uint16_t next_handle_ = 1;
  std::map<std::uint16_t, std::vector<std::uint8_t>> handles_;   // handle -> pages' bytes
  std::array<std::optional<Window>, kEmsFramePages> windows_{};
};

}  // namespace vx::dos
