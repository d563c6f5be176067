/*
 * Words the drive checks as one-line messages, empty on success; the two location checks share one
 * sentence that quotes the raw VEXTREL_DRIVES value, or empty quotes when it is unset.
 */
#include "platform/drive_setup.h"

#include "platform/drive_map.h"
#include "platform/drive_state.h"
#include "platform/host_calls.h"

namespace vx {
namespace {

std::string outside_every_drive(const std::string& what, const std::string& host_path) {
  const char* value = host().getenv("VEXTREL_DRIVES");
  return what + " " + host_path + " lies outside every drive that VEXTREL_DRIVES maps (\"" +
         (value != nullptr ? value : "") + "\")";
}

}  // namespace

std::string drive_map_error() { return drive_state().map_error; }

std::string program_drive_error(const StartedProgram& start) {
  if (start.place != StartPlace::off_drives) return {};
  return outside_every_drive("the program", start.started.empty() ? "(unknown)" : start.started);
}

std::string working_directory_drive_error() {
  const std::string cwd = host_working_directory();
  // An unreadable directory arrives as an empty string and fails here without reaching to_dos, so
  // it is reported as (unknown).
  if (!cwd.empty() && to_dos(cwd)) return {};
  return outside_every_drive("the current directory", cwd.empty() ? "(unknown)" : cwd);
}

}  // namespace vx
