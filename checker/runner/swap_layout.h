#pragma once
// What the program runner swaps out while a child runs, and where its resident part keeps
// its data. The resident part is the first 88 paragraphs (1408 bytes) of the caller's own
// memory block: its program segment prefix (PSP) and the 1152 bytes after it. Everything
// else that the caller owns goes to the swap medium as one stream:
//
//   1. the caller's own block from paragraph 88 on (its size less 88 paragraphs);
//   2. for each further block the caller owns, in chain order: its 16-byte
//      SwapBlockDescriptor, then the block itself with its control paragraph (size + 1).
//
// SwapBlockDescriptor, all fields u16, little-endian:
//   control block: u16  // segment of the block's memory control block
//   size:          u16  // the block's size in paragraphs, as DOS recorded it
//   start:         u16  // byte offset from the control block where the saved data begins
//                       // (0 for further blocks; 0x590 for the caller's own block)
//   length:        u16  // paragraphs saved (size + 1; size - 88 for the caller's own block)
//   blocks left:   u16  // further blocks that follow this one in the stream
//   reserved:      6 bytes, 0
//
// Layout of the resident area (offsets in the PSP), while a child runs:
//   0x005C  two file control blocks parsed from the tail      (DOS's own places)
//   0x0080  the child's command tail: length, text, CR        (128 bytes)
//   0x0100  the execution parameter block                     (14 bytes)
//   0x010E  the program's path, NUL-ended                     (82 bytes)
//   0x0160  the swap state: medium, handle, page frame or entry point, first further
//           block and their count, the swap file's name       (92 bytes)
//   0x01BC  the current SwapBlockDescriptor                   (16 bytes)
//   0x01CC  the resident stack                                (254 bytes)
//   0x02CA  the resident code                                 (438 bytes)
//   0x0480  the restore routine of the medium in use          (168 bytes)
//   0x0528  unused up to 0x0580

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/dos/memory_arena.h"

namespace vx::runner {

// SwapMethods
inline constexpr std::uint16_t SWAP_EMS = 0x0001;
inline constexpr std::uint16_t SWAP_XMS = 0x0002;
inline constexpr std::uint16_t SWAP_FILE = 0x0004;
inline constexpr std::uint16_t SWAP_XMS_FIRST = 0x0010;
inline constexpr std::uint16_t SWAP_FILE_HIDDEN = 0x0040;
inline constexpr std::uint16_t SWAP_UNIQUE_NAME = 0x0080;
inline constexpr std::uint16_t SWAP_NO_PREALLOC = 0x0100;
inline constexpr std::uint16_t SWAP_NO_PREALLOC_NET = 0x0200;
inline constexpr std::uint16_t SWAP_KEEP_ENVIRONMENT = 0x4000;

inline constexpr std::uint16_t kResidentParagraphs = 88;
inline constexpr std::uint16_t kResidentSaveOffset = 0x5C;
inline constexpr std::uint16_t kResidentSaveBytes = 1316;   // 0x5C up to 0x580
inline constexpr std::uint16_t kOwnBlockStart = 0x0590;     // 88 paragraphs + the MCB

inline constexpr std::uint16_t kResidentFcb1 = 0x005C;
inline constexpr std::uint16_t kResidentFcb1Bytes = 16;
inline constexpr std::uint16_t kResidentFcb2 = 0x006C;
inline constexpr std::uint16_t kResidentFcb2Bytes = 20;
inline constexpr std::uint16_t kResidentTail = 0x0080;
inline constexpr std::size_t kResidentTailMax = 126;        // with its length and CR: 128 bytes
inline constexpr std::uint16_t kResidentEpb = 0x0100;
inline constexpr std::uint16_t kResidentProgram = 0x010E;
inline constexpr std::uint16_t kResidentProgramBytes = 82;
inline constexpr std::size_t kResidentProgramMax = kResidentProgramBytes - 1;   // and the NUL
inline constexpr std::uint16_t kResidentState = 0x0160;
// In the swap state: the medium (a byte), its handle (a word), the swap file's name.
inline constexpr std::uint16_t kStateMedium = 0;
inline constexpr std::uint16_t kStateHandle = 1;
inline constexpr std::uint16_t kStateFileName = 11;
inline constexpr std::size_t kStateFileNameMax = 80;
inline constexpr std::uint16_t kResidentDescriptor = 0x01BC;
inline constexpr std::uint16_t kResidentStack = 0x01CC;
inline constexpr std::uint16_t kResidentCode = 0x02CA;
inline constexpr std::uint16_t kResidentCodeBytes = 438;
inline constexpr std::uint16_t kResidentRestore = 0x0480;
inline constexpr std::uint16_t kResidentRestoreBytes = 168;
inline constexpr std::uint16_t kDivideHandler = kResidentCode;   // an IRET

struct SwapBlockDescriptor {
  std::uint16_t control_block = 0;
  std::uint16_t size = 0;
  std::uint16_t start = 0;
  std::uint16_t length = 0;
  std::uint16_t blocks_left = 0;
  std::array<std::uint8_t, 16> bytes() const;
  static SwapBlockDescriptor from_bytes(const std::array<std::uint8_t, 16>& b);
  bool operator==(const SwapBlockDescriptor&) const = default;
};

// The memory to swap for the current machine's caller (its PSP): its own block and every
// further block it owns, without its environment block when that stays for the child.
struct SwapPlan {
  dos::McbInfo own;                       // the caller's own block
  std::vector<dos::McbInfo> further;      // in chain order
  std::uint32_t total = 0;                // paragraphs: own - 88, each further + 2
  std::uint16_t ems_pages() const { return static_cast<std::uint16_t>((total + 1023) / 1024); }
  std::uint32_t xms_kb() const { return (total + 63) / 64; }
  std::uint32_t file_bytes() const { return total * 16; }
};

// False when the chain is broken or the caller's block is not in it.
bool plan_swap(std::uint16_t methods, SwapPlan& plan);

}  // namespace vx::runner
