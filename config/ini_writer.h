#pragma once
// Changing MORVAINE.INI: three writers, each of which changes the first section of a name
// and rewrites the whole file through a temporary file. There is no in-memory model: every
// writer copies the file line by line (in the 79-character pieces of the reader, each piece
// written back exactly as it was read) and applies its change at the first matching header.
// Headers, entries and matching are those of config/ini_reader.h.
//
// The common frame of the writers:
// 1. The temporary file is the INI path with its last character replaced by "~"
//    (C:\VEXTREL\MORVAINE.INI gives C:\VEXTREL\MORVAINE.IN~).
// 2. A temporary file left by an earlier run is deleted. When it is held open by another
//    writer, or cannot be deleted for lack of access (read-only), the writer fails.
// 3. The temporary file is created, text mode, deny-read-write sharing; failure fails.
// 4. The INI file is opened for reading, text mode, deny-write sharing. Only a file that
//    does not exist counts as missing (each writer's rule for that is below); any other
//    failure to open it (held by another program, access denied) fails the writer, so an
//    INI file that exists is never replaced by one built without its contents. For the same
//    reason a file with a stray Ctrl-Z (ini_has_stray_ctrl_z) fails the writer: the text
//    stream stops at the Ctrl-Z, and what follows it would be lost.
// 5. The lines are copied and the change applied. Every read and write is checked.
// 6. Both files are closed and the temporary file atomically takes the place of the INI
//    file: at every moment a reader finds the old or the new file, never none. A read-only
//    INI file refuses the change, as under DOS.
//
// Results: 0 success, 1 failure. After a failure the INI file is as it was, and a temporary
// file that this writer made is removed again (also when only the final replacement was
// refused), so a failed save leaves no MORVAINE.IN~ behind.
//
// Arguments are refused (result 1, nothing touched) when they cannot be written as the file
// format needs them: an INI path of more than INI_PATH_MAX characters, empty, or ending in
// "~" (its temporary name would be the file itself); a key of more than INI_KEY_MAX
// characters; a value of more than INI_VALUE_MAX characters; a section name of more than
// INI_SECTION_MAX characters (its header would not fit one line piece); or any of them
// holding a carriage return, a line feed, a NUL or a Ctrl-Z (each would change the lines
// of the file). Keys written by the inserters must also be non-empty, must not begin with
// "[" and must not hold "=".
//
// A line left unfinished at the end of the file, or by a dropped line piece, is ended with
// CR LF before anything else is written after it, so no header or entry is ever glued to
// the end of another line.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/ini_reader.h"

namespace vx {

// "[" + name + "]" fits one 79-character line piece.
inline constexpr std::size_t INI_SECTION_MAX = INI_LINE_MAX - 3;

// True when the INI file at `path` holds a Ctrl-Z (0x1A) followed by anything but CR and LF:
// text that no text reader of the file sees (a text stream ends at the Ctrl-Z), and which
// the writers therefore refuse to rewrite. A Ctrl-Z followed by nothing or by line ends only, as a DOS editor leaves at the
// end of a file, is harmless (a rewrite drops it). False for a file that does not exist or
// cannot be read.
bool ini_has_stray_ctrl_z(std::string_view path);

// Removes lines from the first section named `section`:
// - `key` beginning with "*": the header and every line up to the next header go (the whole
//   section);
// - otherwise the header stays and each line of the section is judged: a line that does not
//   begin with `key` (compared without regard to case over the length of `key`, with no "="
//   appended, so deleting Ext also removes EXTRA=1) stays; else, with `value` beginning with
//   "*", it goes; else a line without "=" stays; else it goes when the text after its first
//   "=" begins with `value` (without regard to case, over the length of `value`: ZIP also
//   removes ZIPX, and an empty value removes every line of the key that has an "=").
// No matching header: the file is copied unchanged. No INI file: nothing to delete, result
// 0; the empty temporary file stays until the next writer deletes it.
int ini_delete_values(std::string_view path, std::string_view section,
                      std::string_view key, std::string_view value);

// Writes the line key=value directly after the header of the first section named `section`,
// so it becomes the first entry of the section. No matching header: the header and the entry
// are appended at the end of the file. No INI file: it is created with just these two lines.
// An entry of the same key is not looked for: inserting a key that is present adds a value.
int ini_insert_value(std::string_view path, std::string_view section,
                     std::string_view key, std::string_view value);

// As ini_insert_value for several entries at once, written in the order of `entries`
// (key, value). No entries: only a missing header is written. More than 32767 entries (the
// format's signed 16-bit count) is refused.
int ini_insert_values(
    std::string_view path, std::string_view section,
    const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace vx
