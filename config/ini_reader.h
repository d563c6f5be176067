#pragma once
// Reading MORVAINE.INI: the line trimmer and the reader of every value of one key in one
// section. Both programs use these two functions; the file is read straight from disk on
// every call, with no parse tree and no cache (it is a few dozen lines).
//
// The file as these functions see it (docs/morvaine-ini.md has the whole format):
// - Lines are read INI_LINE_MAX - 1 = 79 characters at a time. A longer physical line is
//   seen as two or more lines, and each continuation piece is judged like a line of its own.
// - A line whose first character is "[" is a header. The lines after it, up to the next line
//   that begins with "[" or the end of the file, are its section. Lines before the first
//   header belong to no section and are never read.
// - A header matches the section name N when the characters after the "[" are N (letters
//   A to Z compared without regard to case), followed by "]", by blanks and "]", or by
//   nothing but blanks to the end of the line. So [LZH] does not match LZ and [VextrelOld]
//   does not match Vextrel. Only the first matching header of the file is ever used.
// - An entry is a line that begins in the first column with the key directly followed by
//   "=" (keys compared without regard to case). Its value is everything after the first
//   "=", with trailing line ends and blanks removed. There is no comment syntax.
// - A key may occur any number of times in a section; each occurrence is one value.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_stream.h"

namespace vx {

// Limits of the format, as buffer sizes that include a terminating NUL.
inline constexpr std::size_t INI_LINE_MAX = 80;    // a line is read 79 characters at a time
inline constexpr std::size_t INI_KEY_SIZE = 20;    // keys have at most 18 characters
                                                   // (19 with the "=" the reader appends)
inline constexpr std::size_t INI_VALUE_SIZE = 60;  // values have at most 59 characters
inline constexpr std::size_t INI_PATH_SIZE = 60;   // the writers' INI path: at most 59 characters

inline constexpr std::size_t INI_KEY_MAX = INI_KEY_SIZE - 2;
inline constexpr std::size_t INI_VALUE_MAX = INI_VALUE_SIZE - 1;
inline constexpr std::size_t INI_PATH_MAX = INI_PATH_SIZE - 1;

// Removes, in place, every trailing line feed, carriage return and blank, in any mixture,
// and returns `text`. Tabs stay. An empty string stays empty.
std::string& trim_line_end(std::string& text);

// Every value of `key` in the first section named `section`, in file order.
//
// `file` is a stream that the caller has opened for reading in text mode (MORVAINE.INI is
// opened with deny-write sharing) and closes; this function seeks it to the start itself
// and leaves its position undefined.
//
// An empty result means: no such section, an empty section, no line of the key, or a key
// longer than INI_KEY_MAX characters (no such key can be written). There is no error result;
// a read error ends the scan as the end of the file would.
//
// Values that do not fit a value slot (more than INI_VALUE_MAX characters) are passed over
// as if their line were not an entry: a cut value would be a different path or program
// name. As a line is read 79 characters at a time, a value cut by the line pieces is always
// longer than INI_VALUE_MAX, so no value returned here was ever cut.
std::vector<std::string> ini_read_values(FileStream& file, std::string_view section,
                                         std::string_view key);

}  // namespace vx
