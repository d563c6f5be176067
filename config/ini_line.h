#pragma once
// The line rules shared by the INI reader and the writers: reading one line piece, telling
// headers and entries apart, and the checks on text that is to be written into the file.
// Internal to config/.

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_stream.h"

namespace vx::ini {

// Reads the next line piece of at most 79 characters (INI_LINE_MAX - 1), the line end kept
// when it is part of the piece. False at the end of the file (or on a read error).
bool read_piece(FileStream& file, std::string& piece);

// True when `text` begins with `prefix`, the letters A to Z compared without regard to case.
bool starts_with_nocase(std::string_view text, std::string_view prefix);

// A line beginning with "[" opens a section (and ends the one before it).
inline bool is_header(std::string_view line) { return !line.empty() && line[0] == '['; }

// The header names `section`: "[" and the name, then "]" (blanks may come before it) or only
// blanks and line-end characters to the end of the line.
bool header_matches(std::string_view line, std::string_view section);

// The value of an entry of `key` ("key=" at the start of the line, key without regard to
// case): the text after the first "=" of the line. nullopt when the line is no such entry.
std::optional<std::string_view> entry_value(std::string_view line, std::string_view key);

// How a file's text ends, read from a binary stream at its start: at the end of the file or
// at a Ctrl-Z followed by nothing but CR and LF (a DOS editor writes one at the end), or at a
// Ctrl-Z with more after it, which every text reader stops before and a rewrite would lose.
enum class TextEnd { clean, stray_ctrl_z, read_error };
TextEnd text_end(FileStream& binary);

// True when `text` holds no character that would change the lines of the file on its way
// through a text stream: CR, LF, NUL and Ctrl-Z (which ends a text file when it is read).
bool is_writable_text(std::string_view text);

}  // namespace vx::ini
