#pragma once
// Where the swap file goes: the first of TMP, TEMP, the current directory and the root of
// the current drive that is a directory without the read-only attribute. On DOS before 3.0
// the runner names the file itself ("$$AAAAAA.AAA", stepped while a file of the name
// exists); from 3.0 on DOS makes up the name when the file is created (SWAP_UNIQUE_NAME).

#include <cstdint>
#include <string>

namespace vx::runner {

// Sets `swap_file` (the directory with the name, or with SWAP_UNIQUE_NAME added to
// `methods` just the directory ending in a backslash) and returns true; false when no
// directory qualifies (the caller then drops SWAP_FILE).
bool find_swap_place(std::uint16_t& methods, std::string& swap_file);

// One step of the pre-3.0 name: `position` (an index into `name`, starting at its last
// character) moves left past a "Z" and then past the dot, and the character there goes up
// by one. False when the position has run into the "$$" prefix.
bool step_swap_name(std::string& name, std::size_t& position);

}  // namespace vx::runner
