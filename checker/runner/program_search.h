#pragma once
// Finding a program as the DOS command line does: in the given directory, or the current
// one, then along PATH, trying .COM, .EXE and .BAT in this order for a name without an
// extension. A name with a drive or directory is looked for only there.

#include <string>
#include <string_view>

namespace vx::runner {

// ProgramKind, the result of a successful resolve_program.
inline constexpr int PROGRAM_FILE = 1;    // .COM, .EXE, or any extension but .BAT
inline constexpr int PROGRAM_BATCH = 2;   // .BAT: run by the command processor
inline constexpr int PROGRAM_SHELL = 3;   // no name: the command processor itself

inline constexpr int PROGRAM_NO_SHELL = -7;    // empty name and no command processor known
inline constexpr int PROGRAM_NO_MEMORY = -8;   // kept for the table; a std::string copy of
                                               // PATH never fails this way here

// 1 when DOS reports attributes for the path and it is not a directory, else 0.
int file_exists(std::string_view path);

// Appends ".COM", ".EXE" and ".BAT" in turn to `path` (a name without extension) and returns
// 1 for the first two, 2 for the third, as soon as one exists; 0 when none does, with `path`
// as it was.
int try_program_extensions(std::string& path);

// Resolves the program named by `path` (at most 79 characters): a ProgramKind with `path`
// rewritten to the full path of the file found; 0 when not found; a negative error of
// parse_path, PATH_BAD_NAME for wildcards or a missing base name, PROGRAM_NO_SHELL.
// A PATH entry that would not fit the 79 characters with the name is passed over.
int resolve_program(std::string& path);

}  // namespace vx::runner
