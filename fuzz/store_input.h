#pragma once
// The input of the store target: the files of a store, its journal, and a run of operations,
// in one byte string whose mutations stay meaningful. A mutation inside one file leaves the
// others where they are, since the parts are cut apart at a separator rather than by lengths.
//
//   input:     boot: u8  present: u8  part [SEPARATOR part]...
//   boot:      (value mod 3) the boot id the first open sees: 0 kSeedBootId, the boot the
//              seeds' journals were closed in; 1 another boot's; 2 none (it cannot be read)
//   present:   bit i set: file i of the parts below is written, even empty; clear: it is
//              missing (its part, if any, is not used)
//   parts:     in this order: DUPE.IDX, DUPE.IXX, DUPE.IZX, DUPE.JNL, DUPE.SAV, operations;
//              parts left out at the end are empty; the operations are all that follows
//              the fifth separator
//   SEPARATOR: the 8 bytes "\n--vx--\n", which no file may hold
//   operations: 9 bytes each, a trailing piece shorter than that is ignored:
//     op: u8  crc: u32  size: u32     (little-endian); op mod 6 is the StoreOp
//   Only the first kMaxStoreSteps operations are taken, and of them only the first
//   kMaxStoreOpens closes and opens (reopen, kill; the others are taken as lookups): an
//   open costs far more than a lookup, and the fuzzer should spend its time on many inputs.
//
// An input shorter than 2 bytes is boot 0 with no files, a store created anew.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_drive.h"

namespace vx::fuzz {

inline constexpr std::string_view kPartSeparator = "\n--vx--\n";

// The files an input holds, in the order of its parts.
inline constexpr int kStoreInputFiles = 5;
inline constexpr std::string_view kStoreFileNames[kStoreInputFiles] = {
    "DUPE.IDX", "DUPE.IXX", "DUPE.IZX", "DUPE.JNL", "DUPE.SAV"};

enum class StoreOp : std::uint8_t {
  check = 0,     // what the checker does for a file: a lookup, and an insertion unless the
                 // size is among those found
  lookup = 1,
  insert = 2,    // an insertion without a lookup first
  reopen = 3,    // a clean close, and the next run's open
  kill = 4,      // the run ends without its close (a killed checker), and the next run opens
  restart = 5,   // the machine restarts: every later open sees a new boot id
};
inline constexpr int kStoreOps = 6;
inline constexpr std::size_t kStoreOpBytes = 9;
inline constexpr std::size_t kMaxStoreSteps = 256;
inline constexpr int kMaxStoreOpens = 8;

struct StoreStep {
  StoreOp op = StoreOp::check;
  std::uint32_t crc = 0;
  std::uint32_t size = 0;
};

struct StoreInput {
  int boot = 0;                                             // 0, 1 or 2, as above
  std::array<std::optional<Bytes>, kStoreInputFiles> files;  // nullopt: missing
  std::vector<StoreStep> steps;
};

StoreInput parse_store_input(const std::uint8_t* data, std::size_t size);

// The bytes of an input that parses back to `input`. nullopt when a file holds the
// separator (no input can carry it).
std::optional<Bytes> format_store_input(const StoreInput& input);

}  // namespace vx::fuzz
