/*
 * Finds the command processor and keeps its path and options in two function-local statics that
 * last as long as the program. A stored path makes find_command_processor return at once, until
 * reset_command_processor clears both strings.
 */
#include "checker/runner/command_processor.h"

#include "checker/runner/program_path.h"
#include "checker/runner/program_search.h"
#include "platform/dos_env.h"

namespace vx::runner {

namespace {

std::string& path_state() {
  static std::string path;
  return path;
}
std::string& options_state() {
  static std::string options;
  return options;
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

// The reference is to the stored string itself, so a later search or reset changes what its holder
// sees.
const std::string& command_processor_path() { return path_state(); }
const std::string& command_processor_options() { return options_state(); }

void reset_command_processor() {
  path_state().clear();
  options_state().clear();
}

void find_command_processor() {
  std::string& path = path_state();
  std::string& options = options_state();
  if (!path.empty()) return;
  if (std::optional<std::string> comspec = dos_getenv("COMSPEC")) {
    std::string value = *comspec;
    std::size_t start = 0;
    while (start < value.size() && is_space(value[start])) ++start;
    std::size_t sep = value.find_first_of(";,=+/\"[]|<> \t", start);
    options.clear();
    if (sep != std::string::npos) {
      // Blanks from the separator on end the path; the options begin after them.
      std::size_t other = sep;
      while (other < value.size() && is_space(value[other])) ++other;
      // For "C:\COMMAND.COM /E:512" the separator is the blank: the options become "/E:512 " and
      // the value is cut to "C:\COMMAND.COM".
      if (other > sep) {
        options = value.substr(other, 79) + " ";
        value.resize(sep);
      } else {
        options = value.substr(sep, 79) + " ";
      }
    }
    path = value.substr(0, kPathBufferMax);
    if (resolve_program(path) != 0) return;
  }
  // Options taken from COMSPEC belong to a program that was not found, so they must not reach
  // COMMAND.COM.
  options.clear();
  path = "COMMAND.COM";
  if (resolve_program(path) <= 0) path.clear();
}

}  // namespace vx::runner
