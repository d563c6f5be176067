#pragma once
// The analysis of a program or directory name, as the DOS command line does it before it
// looks for a program: drive, directory, base name (cut to 8 characters) and extension (a dot
// and at most 3 characters), the directory made absolute, and a directory search for the
// name. While a name is analysed, a critical error (a drive that is not ready) is only
// noted, never shown to the user, and turns the result into PATH_CRITICAL_ERROR.

#include <string>
#include <string_view>

namespace vx::runner {

// PathFlags: the bit set that parse_path returns (negative values are errors).
inline constexpr int PF_WILDCARDS = 0x0001;   // the base name or extension holds ? or *
inline constexpr int PF_EXTENSION = 0x0002;
inline constexpr int PF_NAME = 0x0004;
inline constexpr int PF_DIRECTORY = 0x0008;   // a directory part (or . or .. at the end)
inline constexpr int PF_DRIVE = 0x0010;
inline constexpr int PF_FOUND = 0x0020;       // the name exists as a file
inline constexpr int PF_ATTR_READ_ONLY = 0x0100;   // attributes of what was found, << 8
inline constexpr int PF_ATTR_DIRECTORY = 0x1000;

// Errors of parse_path (and resolve_program, which passes them on).
inline constexpr int PATH_NO_CURRENT_DIRECTORY = -1;
inline constexpr int PATH_BAD_DIRECTORY = -2;      // missing, or its attributes unreadable
inline constexpr int PATH_BAD_NAME = -3;           // malformed, wildcards, or no base name
inline constexpr int PATH_BAD_DRIVE = -4;          // drive character not A to Z
inline constexpr int PATH_TOO_LONG = -5;           // directory part over 65 characters
inline constexpr int PATH_CRITICAL_ERROR = -6;

inline constexpr std::size_t kDirectoryMax = 65;   // characters of the directory piece
inline constexpr std::size_t kPathBufferMax = 79;  // characters of an 80-byte path buffer

enum class PathMode {
  directory_search = 0,   // a directory of the wanted name becomes the directory part
  program_search = 1,     // a directory of the wanted name counts as not found
};

struct PathPieces {
  std::string drive;       // "C:"
  std::string directory;   // "\PCB\UPLOAD\" (leading and trailing backslash)
  std::string name;        // at most 8 characters
  std::string extension;   // "" or the dot and at most 3 characters
};

// Analyses `text`. Returns the PathFlags or a negative error; fills `pieces` and sets `full`
// to drive + directory + name + extension (emptied on an error). `full` may be `text`'s
// own storage: the text is copied before anything is written.
int parse_path(std::string_view text, PathMode mode, PathPieces& pieces, std::string& full);

}  // namespace vx::runner
