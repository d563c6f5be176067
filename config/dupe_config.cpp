#include "config/dupe_config.h"

#include <optional>
#include <vector>

#include "config/decimal_text.h"
#include "config/ini_line.h"
#include "config/ini_reader.h"
#include "platform/file_stream.h"

namespace vx {
namespace {

constexpr std::string_view kSection = "Vextrel";

// The first value of a single-valued key, when there is one and it fits a field of
// `slot_size` bytes. A value too long for its field counts as missing: a cut path or
// program name would name something else.
std::optional<std::string> first_value(FileStream& file, std::string_view section,
                                       std::string_view key, std::size_t slot_size) {
  std::vector<std::string> values = ini_read_values(file, section, key);
  if (values.empty() || values.front().size() > slot_size - 1) return std::nullopt;
  return std::move(values.front());
}

bool reads_as_yes(std::string_view value) { return ini::starts_with_nocase(value, "YES"); }

void read_flag(FileStream& file, std::string_view key, bool& flag) {
  if (auto value = first_value(file, kSection, key, INI_VALUE_SIZE)) flag = reads_as_yes(*value);
}

void read_number(FileStream& file, std::string_view key, std::int16_t& number) {
  if (auto value = first_value(file, kSection, key, INI_VALUE_SIZE)) {
    if (auto read = ini::read_decimal16(*value)) number = *read;
  }
}

// Every value of a many-valued key that fits a field of `slot_size` bytes, at most `limit`
// of them, in file order.
std::vector<std::string> list_values(FileStream& file, std::string_view key,
                                     std::size_t slot_size, std::size_t limit) {
  std::vector<std::string> kept;
  for (std::string& value : ini_read_values(file, kSection, key)) {
    if (kept.size() == limit) break;
    if (value.size() <= slot_size - 1) kept.push_back(std::move(value));
  }
  return kept;
}

struct DefinitionKey {
  std::string_view key;
  std::string ArchiverDef::*field;
  std::size_t slot_size;
};

// In the order in which they are read and written.
constexpr DefinitionKey kDefinitionKeys[] = {
    {"name", &ArchiverDef::name, ARCHIVER_NAME_SIZE},
    {"extension", &ArchiverDef::extension, ARCHIVER_EXTENSION_SIZE},
    {"dearchiver", &ArchiverDef::dearchiver, ARCHIVER_PROGRAM_SIZE},
    {"archiver", &ArchiverDef::archiver, ARCHIVER_PROGRAM_SIZE},
    {"dearchivecommand", &ArchiverDef::dearchivecommand, ARCHIVER_COMMAND_SIZE},
    {"archivecommand", &ArchiverDef::archivecommand, ARCHIVER_COMMAND_SIZE},
    {"addcommentcommand", &ArchiverDef::addcommentcommand, ARCHIVER_COMMAND_SIZE},
    {"deletefilecommand", &ArchiverDef::deletefilecommand, ARCHIVER_COMMAND_SIZE},
    {"dearchiveparms", &ArchiverDef::dearchiveparms, ARCHIVER_PARMS_SIZE},
    {"archiveparms", &ArchiverDef::archiveparms, ARCHIVER_PARMS_SIZE},
    {"addcommentparms", &ArchiverDef::addcommentparms, ARCHIVER_PARMS_SIZE},
    {"deletefileparms", &ArchiverDef::deletefileparms, ARCHIVER_PARMS_SIZE},
};

void read_definition(FileStream& file, ArchiverDef& definition) {
  for (const DefinitionKey& entry : kDefinitionKeys) {
    // The section is named by the extension field as it stands now: once the extension key
    // has been read, the keys after it come from the section it names.
    const std::string section = definition.extension;
    if (auto value = first_value(file, section, entry.key, entry.slot_size)) {
      definition.*entry.field = std::move(*value);
    }
  }
}

}  // namespace

int load_config(std::string_view path, DupeConfig& config) {
  FileStream file;
  if (file.open(path, OpenMode::read, Share::deny_write, Translation::text) != DosError::ok) {
    return 1;
  }
  std::optional<std::string> version = first_value(file, kSection, "Version", CONFIG_VERSION_SIZE);
  if (!version) {
    (void)file.close();
    return 1;
  }
  config.Version = std::move(*version);

  read_flag(file, "Recurse", config.Recurse);
  read_flag(file, "LogUploads", config.LogUploads);
  read_flag(file, "LogDupes", config.LogDupes);
  read_number(file, "PercentEXE", config.PercentEXE);
  read_number(file, "PercentALL", config.PercentALL);
  if (auto work = first_value(file, kSection, "Work", CONFIG_WORK_SIZE)) {
    config.Work = std::move(*work);
  }

  const std::vector<std::string> extensions =
      list_values(file, "Archiver", ARCHIVER_EXTENSION_SIZE, MAX_ARCHIVERS);
  config.archiver_count = static_cast<std::int16_t>(extensions.size());
  for (std::size_t i = 0; i < extensions.size(); ++i) config.archivers[i].extension = extensions[i];
  for (std::size_t i = 0; i < extensions.size(); ++i) read_definition(file, config.archivers[i]);
  // No Archiver line: the caller's first slot is the one definition.
  if (config.archiver_count == 0) config.archiver_count = 1;

  const std::vector<std::string> exe_exts = list_values(file, "EXEExt", EXE_EXT_SIZE, MAX_EXE_EXTS);
  config.exe_ext_count = static_cast<std::int16_t>(exe_exts.size());
  for (std::size_t i = 0; i < exe_exts.size(); ++i) config.EXEExt[i] = exe_exts[i];

  (void)file.close();
  return 0;
}

}  // namespace vx
