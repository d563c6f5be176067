#pragma once
// The configuration record that both programs hold in memory, and load_config, which fills
// it from MORVAINE.INI. Field names are the MORVAINE.INI keys. Every text field has a slot
// size from the file format (the constants below, each counting a terminating NUL, so a
// field holds at most size - 1 characters); load_config never stores a longer value, and the
// setup program limits its edit fields to the same sizes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

inline constexpr std::string_view CONFIG_VERSION = "Vextrel 1.0";
// The checker compares this many leading characters of Version with CONFIG_VERSION.
inline constexpr std::size_t CONFIG_VERSION_COMPARE = 11;

inline constexpr std::size_t CONFIG_VERSION_SIZE = 15;
inline constexpr std::size_t CONFIG_WORK_SIZE = 60;
inline constexpr std::size_t EXE_EXT_SIZE = 4;        // extension without the dot
inline constexpr std::size_t MAX_ARCHIVERS = 10;
inline constexpr std::size_t MAX_EXE_EXTS = 10;

inline constexpr std::size_t ARCHIVER_NAME_SIZE = 20;       // name
inline constexpr std::size_t ARCHIVER_EXTENSION_SIZE = 5;   // extension
inline constexpr std::size_t ARCHIVER_PROGRAM_SIZE = 15;    // dearchiver, archiver
inline constexpr std::size_t ARCHIVER_COMMAND_SIZE = 10;    // the four ...command fields
inline constexpr std::size_t ARCHIVER_PARMS_SIZE = 15;      // the four ...parms fields

// One external archive type; stored in the section named by its extension.
struct ArchiverDef {
  std::string name;               // shown by the setup program only
  std::string extension;          // without the dot; also the name of its section
  std::string dearchiver;         // program that unpacks the type
  std::string archiver;           // program that packs it (setup only)
  std::string dearchivecommand;   // word before the archive's name when unpacking
  std::string archivecommand;
  std::string addcommentcommand;
  std::string deletefilecommand;
  std::string dearchiveparms;     // switches after the archive's name when unpacking
  std::string archiveparms;
  std::string addcommentparms;
  std::string deletefileparms;

  bool operator==(const ArchiverDef&) const = default;
};

// All fields zero or empty by default: the checker loads into a record in that state.
struct DupeConfig {
  std::string Version;            // must begin with CONFIG_VERSION (checker)
  std::string Work;               // work directory of external dearchiving
  bool Recurse = false;           // descend into subdirectories of a scanned directory
  bool LogDupes = false;          // log every duplicate found
  bool LogUploads = false;        // keep VEXTREL.LOG for upload runs
  std::int16_t PercentEXE = 0;    // share of the upload's executables that must be new
  std::int16_t PercentALL = 0;    // share of all of the upload's files that must be new
  std::int16_t archiver_count = 0;                  // definitions in use, 1 to 10
  std::array<ArchiverDef, MAX_ARCHIVERS> archivers{};
  std::int16_t exe_ext_count = 0;                   // entries of EXEExt in use, 0 to 10
  std::array<std::string, MAX_EXE_EXTS> EXEExt{};   // "EXE", "COM", ...

  bool operator==(const DupeConfig&) const = default;
};

// Reads MORVAINE.INI at the DOS path `path` into `config`: every key found replaces its
// field, every key missing leaves its field as it was (the caller sets defaults first).
//
// Returns 1, with `config` unchanged, when the file cannot be opened (read, text, deny-write)
// or its [Vextrel] section holds no usable Version value; 0 otherwise.
//
// Order of reads, from [Vextrel], each from its first value: Version, Recurse, LogUploads,
// LogDupes (true when the value's first 3 characters are YES in any case), PercentEXE,
// PercentALL (read like "%d"; a value that is no number in range of a signed 16-bit
// integer leaves the field as it was), Work. Then the Archiver values give archiver_count
// and each definition's extension; each definition's twelve keys are read from the section
// named by its extension field, which the extension key itself re-points for the keys after
// it. An archiver_count of 0 becomes 1, so the caller's first slot counts. Last the EXEExt
// values give exe_ext_count and EXEExt.
//
// Values that do not fit: a value longer than its field (slot size less one) counts as
// missing, so the field keeps its value; an over-long Version counts as no Version
// (result 1). An Archiver or EXEExt value too long to be an extension is passed over, and
// only the first MAX_ARCHIVERS / MAX_EXE_EXTS usable values in file order are taken.
int load_config(std::string_view path, DupeConfig& config);

}  // namespace vx
