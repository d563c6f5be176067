#pragma once
// The swap media: expanded memory (pages through the page frame), extended memory (the
// driver's block move) and the swap file (a real file, written and read through DOS
// handles). prepare_swap reserves one of them for the memory that plan_swap counts, and
// records it for exec_with_swap; the stream is then written and read back in one order.

#include <cstdint>
#include <string>
#include <string_view>

#include "checker/runner/swap_layout.h"

namespace vx::runner {

inline constexpr int MEDIUM_EMS = 1;
inline constexpr int MEDIUM_XMS = 2;
inline constexpr int MEDIUM_FILE = 4;

class SwapMedium {
 public:
  int kind = 0;   // 0 none, else MEDIUM_*
  std::uint16_t ems_handle = 0;
  std::uint16_t xms_handle = 0;
  std::string file_name;             // full DOS path of the swap file
  std::uint16_t file_handle = 0;
  bool file_open = false;

  // Sequential transfer between a range of the address space and the medium. False when a
  // write or read fails (nothing is undone).
  bool put(std::uint32_t address, std::uint32_t bytes);
  bool get(std::uint32_t address, std::uint32_t bytes);
  // After the last put: closes the swap file (false when that fails) and unmaps the
  // expanded-memory window.
  bool finish_writing();
  // Before the first get: reopens the swap file by name, or starts over at the beginning.
  bool start_reading();
  // Frees the pages or the block, or closes and deletes the swap file. Safe to repeat.
  void release();

 private:
  bool ems_transfer(std::uint32_t address, std::uint32_t bytes, bool to_medium);
  bool file_transfer(std::uint32_t address, std::uint32_t bytes, bool to_medium);
  std::uint32_t position_ = 0;
  int mapped_page_ = -1;
};

// Reserves a medium for the caller's memory, trying expanded memory, extended memory and the
// swap file in this order (extended memory first with SWAP_XMS_FIRST), each only when its
// bit is set in `methods`. `swap_file` is the swap file's path, or with SWAP_UNIQUE_NAME its
// directory ending in a backslash. Returns MEDIUM_EMS, MEDIUM_XMS or MEDIUM_FILE; -1 when no
// allowed medium could be reserved; -2 when the caller's layout leaves no room for the
// resident part (the resident part here is never copied out of the program image, so only a
// caller block smaller than the resident part, or a broken memory chain, gives it).
int prepare_swap(std::uint16_t methods, std::string_view swap_file);

// The medium and plan that prepare_swap recorded (kind 0 when none is).
SwapMedium& recorded_medium();
SwapPlan& recorded_plan();

}  // namespace vx::runner
