// The environment in DOS form.
#include "platform/dos_env.h"

#include <cctype>
#include <cstring>

#include "platform/drive_map.h"
#include "platform/drive_state.h"
#include "platform/host_calls.h"
#include "platform/started_program.h"

namespace vx {
namespace {

bool already_dos_form(std::string_view value) {
  return value.size() >= 2 && std::isalpha(static_cast<unsigned char>(value[0])) &&
         value[1] == ':';
}

// Host directories outside every drive are left out, and so are relative entries (the empty
// entry of a host PATH means the working directory): a search path must not change with the
// directory a program happens to run in.
std::optional<std::string> dos_directory(std::string_view host_dir) {
  if (host_dir.empty() || host_dir.front() != '/') return std::nullopt;
  return to_dos(host_dir);
}

std::string dos_path_list(std::string_view host_list) {
  std::string out;
  while (true) {
    std::size_t colon = host_list.find(':');
    if (std::optional<std::string> dos = dos_directory(host_list.substr(0, colon))) {
      if (!out.empty()) out += ';';
      out += *dos;
    }
    if (colon == std::string_view::npos) break;
    host_list.remove_prefix(colon + 1);
  }
  return out;
}

bool lists_directory(std::string_view list, std::string_view directory) {
  while (!list.empty()) {
    const std::size_t semicolon = list.find(';');
    if (same_name_ignoring_case(list.substr(0, semicolon), directory)) return true;
    if (semicolon == std::string_view::npos) break;
    list.remove_prefix(semicolon + 1);
  }
  return false;
}

// An installed program's helpers (the dearchiver adapters) come after PATH's own entries,
// so that they are found with nothing on PATH and a sysop's own programs of the same names
// still win.
std::string with_helpers(std::string list) {
  const std::string& helpers = running_helper_directory();
  if (helpers.empty()) return list;
  const std::optional<std::string> dos = to_dos(helpers);
  if (!dos || lists_directory(list, *dos)) return list;
  if (!list.empty()) list += ';';
  return list + *dos;
}

// COMSPEC in host form ("/usr/local/bin/COMMAND.COM /E:512"): the program, up to the first
// blank or tab, in DOS form, its options as written. A DOS COMSPEC never begins with "/" (that
// would be all options and no program), so the host form cannot be mistaken for one.
std::optional<std::string> dos_command_processor(std::string_view value) {
  const std::size_t start = value.find_first_not_of(" \t\n\v\f\r");
  if (start == std::string_view::npos || value[start] != '/') return std::string(value);
  const std::size_t end = value.find_first_of(" \t", start);
  std::optional<std::string> program = to_dos(value.substr(start, end - start));
  if (!program) return std::nullopt;
  return *program + std::string(end == std::string_view::npos ? "" : value.substr(end));
}

std::optional<std::string> translate(std::string_view name, std::string_view value) {
  if (name == "COMSPEC") return dos_command_processor(value);
  bool is_path = name == "PATH";
  bool is_directory = name == "TMP" || name == "TEMP";
  if (is_path) return with_helpers(already_dos_form(value) ? std::string(value) : dos_path_list(value));
  if (!is_directory || already_dos_form(value)) return std::string(value);
  return dos_directory(value);
}

}  // namespace

std::optional<std::string> dos_getenv(std::string_view name) {
  std::string key(name);
  const char* value = host().getenv(key.c_str());
  if (value == nullptr) {
    // Without PATH an installed program still finds its helpers.
    if (name != "PATH") return std::nullopt;
    std::string helpers = with_helpers({});
    if (helpers.empty()) return std::nullopt;
    return helpers;
  }
  return translate(name, value);
}

std::vector<std::string> dos_environment() {
  std::vector<std::string> out;
  char** entries = host().environment();
  for (; entries != nullptr && *entries != nullptr; ++entries) {
    std::string_view entry = *entries;
    std::size_t equals = entry.find('=');
    if (equals == std::string_view::npos || equals == 0) continue;
    std::string_view name = entry.substr(0, equals);
    if (std::optional<std::string> value = translate(name, entry.substr(equals + 1))) {
      out.push_back(std::string(name) + "=" + *value);
    }
  }
  return out;
}

}  // namespace vx
