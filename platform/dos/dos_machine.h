#pragma once
// The DOS machine stand-in: one process-wide machine with its address space, its memory
// control block chain, the checker's program segment prefix (PSP) and environment block, the
// interrupt vector table, the system file table and the expanded- and extended-memory
// drivers. Built at first use from the environment:
//
//   VEXTREL_EMS_KB          expanded memory in KiB; unset (or not a number): no manager
//   VEXTREL_XMS_KB          extended memory in KiB; unset (or not a number): no driver
//   VEXTREL_CHILD_TIMEOUT   seconds a child program may run before everything it started
//                           is killed (platform/child_timeout.h: 1 to 86400, else 300)
//
// Layout of the address space (segments):
//   0000       interrupt vector table (256 far pointers)
//   0070       DOS's own code, where the default vectors point
//   0700       first memory control block; with expanded memory, a DOS block holding the
//              manager's device header ("EMMXXXX0" at offset 10), which vector 67h names
//   ...        the checker's environment block, its PSP block (PSP + program image), two
//              heap blocks it owns, then free memory
//   A000       end of conventional memory
//   E000       the expanded-memory page frame (4 x 16 KiB)
//   F000       BIOS

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/expanded_memory.h"
#include "platform/dos/extended_memory.h"
#include "platform/dos/memory_arena.h"
#include "platform/dos/real_memory.h"
#include "platform/dos/system_files.h"

namespace vx::dos {

inline constexpr std::uint16_t kDosSegment = 0x0070;
inline constexpr std::uint16_t kFirstMcb = 0x0700;
inline constexpr std::uint16_t kConventionalEnd = 0xA000;
inline constexpr std::uint16_t kEmsPageFrame = 0xE000;
inline constexpr std::uint16_t kBiosSegment = 0xF000;

inline constexpr std::uint16_t kCheckerBlockParagraphs = 0x1800;   // PSP and program image
inline constexpr std::uint16_t kCheckerHeapParagraphs[] = {0x0400, 0x0180};

// Offsets in a program segment prefix.
inline constexpr std::uint16_t kPspTopOfMemory = 0x02;
inline constexpr std::uint16_t kPspParent = 0x16;
inline constexpr std::uint16_t kPspHandleTable = 0x18;     // 20 one-byte SFT indexes
inline constexpr std::uint16_t kPspEnvironment = 0x2C;
inline constexpr std::uint16_t kPspHandleCount = 0x32;
inline constexpr std::uint16_t kPspHandlePointer = 0x34;
inline constexpr std::uint16_t kPspCommandTail = 0x80;
inline constexpr int kHandleTableSize = 20;

struct MachineSettings {
  std::optional<std::uint32_t> ems_kb;   // nullopt: no expanded-memory manager
  std::optional<std::uint32_t> xms_kb;   // nullopt: no extended-memory driver
  int child_time_limit_ms = 300000;
  // The checker's layout: its PSP block (PSP and program image) and the heap blocks it owns
  // after it; the strings of its environment block (nullopt: the host environment's).
  std::uint16_t checker_paragraphs = kCheckerBlockParagraphs;
  std::vector<std::uint16_t> heap_paragraphs{std::begin(kCheckerHeapParagraphs),
                                             std::end(kCheckerHeapParagraphs)};
  std::optional<std::vector<std::string>> environment;
  static MachineSettings from_environment();
};

// Fault hooks for tests: situations that only a misbehaving child or driver produces.
struct MachineFaults {
  // After the next child ends, a block of `resident_paragraphs` is left at control segment
  // `resident_mcb`, owned by a program that stayed resident (one shot).
  std::optional<std::uint16_t> resident_mcb;
  std::uint16_t resident_paragraphs = 0;
};

class DosMachine {
 public:
  explicit DosMachine(const MachineSettings& settings);
  DosMachine(const DosMachine&) = delete;
  DosMachine& operator=(const DosMachine&) = delete;

  RealMemory& memory() { return *memory_; }
  MemoryArena& arena() { return arena_; }
  SystemFiles& files() { return files_; }
  std::uint16_t psp() const { return psp_; }   // the checker's (get-PSP, 62h)
  const MachineSettings& settings() const { return settings_; }
  void set_child_time_limit_ms(int ms) { settings_.child_time_limit_ms = ms; }
  MachineFaults& faults() { return faults_; }

  // Expanded memory: the manager is reached through vector 67h, whose segment holds the
  // device header. Null when there is no manager.
  ExpandedMemory* ems() { return ems_.get(); }
  // Extended memory: the presence check (2Fh, 4300h) answers 0x80 when a driver is loaded;
  // xms() is then its entry point, else null.
  std::uint8_t xms_installed_check() const { return xms_ ? 0x80 : 0x00; }
  ExtendedMemory* xms() { return xms_.get(); }

  // The handle table of the current PSP, through its far pointer and count (PSP 34h, 32h).
  FarPtr handle_table() const;
  std::uint16_t handle_count() const;

  // DOS's answer for the last child (get-return-code, 4Dh): termination type in the high
  // byte, exit code in the low byte.
  std::uint16_t return_code() const { return return_code_; }
  void set_return_code(std::uint16_t code) { return_code_ = code; }
  // Whether the last child was killed at the time limit (its return code is then 0109h, as
  // for a child killed by SIGKILL from outside). False before any child and for a child that
  // could not be started.
  bool child_timed_out() const { return child_timed_out_; }
  void set_child_timed_out(bool timed_out) { child_timed_out_ = timed_out; }

  // Called by program execution after a child ended: applies MachineFaults.
  void after_child();

 private:
  // The machine as after boot with the checker loaded, in these steps: the interrupt vectors,
  // the memory chain, the memory drivers the settings name, the checker's environment block
  // (its segment returned), the checker's own block with its PSP and program image, and the
  // further blocks it owns.
  void build_layout();
  void install_memory_drivers();
  std::uint16_t make_environment_block();
  void make_checker_block(std::uint16_t env_segment);
  void make_heap_blocks();

  MachineSettings settings_;
  std::unique_ptr<RealMemory> memory_;
  MemoryArena arena_;
  SystemFiles files_;
  std::unique_ptr<ExpandedMemory> ems_;
  std::unique_ptr<ExtendedMemory> xms_;
  MachineFaults faults_;
  std::uint16_t psp_ = 0;
  std::uint16_t return_code_ = 0;
  bool child_timed_out_ = false;
};

// The process-wide machine, built from MachineSettings::from_environment() at first use.
DosMachine& machine();
// Replaces it with a fresh machine (tests; nothing may hold a handle of the old one).
void reset_machine(const MachineSettings& settings);

// Ends the process at once with `status` (terminate, 4Ch), without running destructors.
[[noreturn]] void terminate_process(int status);

}  // namespace vx::dos
