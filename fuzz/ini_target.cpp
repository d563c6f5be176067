// Fuzz target: the INI reader (config/ini_reader.h) and the loading of the configuration record
// (config/dupe_config.h), on a MORVAINE.INI of any bytes. The input is the file itself.
//
// For every input, on the fuzz drive (fuzz/fuzz_drive.h), the file is written to
// C:\MORVAINE.INI, then:
//  1. load_config reads it into a record in the state the checker loads into;
//  2. ini_read_values reads, through one text stream, the values of [Vextrel] Version,
//     [Morvaine] Plugins, and every pair of the first section names and keys that the file's
//     own lines show (so that the fuzzer's names are asked for too).
//
// Rules checked, besides the sanitizers':
//  - load_config answers 1 and leaves the record as it was, or 0 with every text field fitting
//    its slot, 1 to 10 definitions, at most 10 executable extensions (an empty Version is a
//    Version: the checker refuses it later, by its text);
//  - every value read fits a value slot (at most 59 characters), holds no line feed and ends
//    in no blank, carriage return or line feed; a second read gives the same values.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/dupe_config.h"
#include "config/ini_reader.h"
#include "fuzz/fuzz_drive.h"
#include "fuzz/fuzz_target.h"
#include "platform/file_stream.h"

namespace vx::fuzz {
namespace {

constexpr std::string_view kTarget = "ini";
constexpr std::size_t kNamesAsked = 6;   // section names and keys taken from the file, each

void expect_fits(const std::string& text, std::size_t slot, std::string_view field) {
  if (text.size() > slot - 1) fuzz_fail(kTarget, "load_config overfilled " + std::string(field) + ": " + text);
}

void check_config(int result, const DupeConfig& config) {
  if (result != 0) {
    if (!(config == DupeConfig{})) fuzz_fail(kTarget, "load_config failed and changed the record");
    return;
  }
  expect_fits(config.Version, CONFIG_VERSION_SIZE, "Version");
  expect_fits(config.Work, CONFIG_WORK_SIZE, "Work");
  if (config.archiver_count < 1 || config.archiver_count > static_cast<int>(MAX_ARCHIVERS))
    fuzz_fail(kTarget, "load_config gave " + std::to_string(config.archiver_count) + " definitions");
  if (config.exe_ext_count < 0 || config.exe_ext_count > static_cast<int>(MAX_EXE_EXTS))
    fuzz_fail(kTarget, "load_config gave " + std::to_string(config.exe_ext_count) + " extensions");
  for (const ArchiverDef& def : config.archivers) {
    expect_fits(def.name, ARCHIVER_NAME_SIZE, "name");
    expect_fits(def.extension, ARCHIVER_EXTENSION_SIZE, "extension");
    expect_fits(def.dearchiver, ARCHIVER_PROGRAM_SIZE, "dearchiver");
    expect_fits(def.archiver, ARCHIVER_PROGRAM_SIZE, "archiver");
    for (const std::string* command : {&def.dearchivecommand, &def.archivecommand,
                                       &def.addcommentcommand, &def.deletefilecommand})
      expect_fits(*command, ARCHIVER_COMMAND_SIZE, "a command");
    for (const std::string* parms : {&def.dearchiveparms, &def.archiveparms, &def.addcommentparms,
                                     &def.deletefileparms})
      expect_fits(*parms, ARCHIVER_PARMS_SIZE, "a parms field");
  }
  for (const std::string& ext : config.EXEExt) expect_fits(ext, EXE_EXT_SIZE, "EXEExt");
}

void add_name(std::vector<std::string>& names, std::string_view name) {
  if (names.size() == kNamesAsked) return;
  for (const std::string& known : names)
    if (known == name) return;
  names.emplace_back(name);
}

// The section names ("[" up to "]" or the line end) and keys (up to "=") of the file's first
// lines, read from the raw bytes.
std::pair<std::vector<std::string>, std::vector<std::string>> names_in(std::string_view text) {
  std::vector<std::string> sections, keys;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line[0] == '[') {
      add_name(sections, line.substr(1, line.find(']') == std::string_view::npos ? std::string_view::npos
                                                                                 : line.find(']') - 1));
    } else if (const std::size_t equals = line.find('='); equals != std::string_view::npos) {
      add_name(keys, line.substr(0, equals));
    }
    at = end + 1;
  }
  return {sections, keys};
}

void read_values(FileStream& file, std::string_view section, std::string_view key) {
  const std::vector<std::string> values = ini_read_values(file, section, key);
  for (const std::string& value : values) {
    if (value.size() > INI_VALUE_MAX) fuzz_fail(kTarget, "a value longer than its slot: " + value);
    if (value.find('\n') != std::string::npos) fuzz_fail(kTarget, "a value holding a line feed");
    const char last = value.empty() ? 'x' : value.back();
    if (last == ' ' || last == '\r' || last == '\n') fuzz_fail(kTarget, "a value not trimmed: " + value);
  }
  if (ini_read_values(file, section, key) != values) fuzz_fail(kTarget, "a second read gave other values");
}

}  // namespace

void test_one_input(const FuzzDrive& drive, const std::uint8_t* data, std::size_t size) {
  drive.write("MORVAINE.INI", Bytes(data, data + size));

  DupeConfig config;
  check_config(load_config("C:\\MORVAINE.INI", config), config);

  FileStream file;
  if (file.open("C:\\MORVAINE.INI", OpenMode::read, Share::deny_write, Translation::text) != DosError::ok)
    fuzz_fail(kTarget, "MORVAINE.INI cannot be opened");
  read_values(file, "Vextrel", "Version");
  read_values(file, "Morvaine", "Plugins");
  const auto [sections, keys] = names_in(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const std::string& section : sections)
    for (const std::string& key : keys) read_values(file, section, key);
  (void)file.close();
}

}  // namespace vx::fuzz
