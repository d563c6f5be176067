#include "config/board_directory.h"

namespace vx {
namespace {

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

}  // namespace

std::string board_refusal_text(std::string_view program, const StartedProgram& start) {
  const std::string name(program);
  std::string text = name + ": started from " + start.directory +
                     ", the installation's own directory,\nwhere no board lives; nothing was "
                     "read or written there.\n";
  // The installed programs lie side by side; the links are named as the board calls them.
  // The checker's link leads to the profile that was started (the setup's to vextrel).
  const std::string bin = start.installed.empty() ? std::string("/usr/bin") : directory_of(start.installed);
  const std::string checker = name == "kelvanto" ? std::string("vextrel") : name;
  text += "MORVAINE.INI, the database and VEXTREL.LOG live in a board directory: a directory\n"
          "that holds links to the installed programs, which are started through them.\n"
          "To set one up:\n"
          "    mkdir -p /srv/bbs/VEXTREL\n"
          "    ln -s " + bin + "/" + checker + " /srv/bbs/VEXTREL/VEXTREL\n"
          "    ln -s " + bin + "/kelvanto /srv/bbs/VEXTREL/KELVANTO\n"
          "then run /srv/bbs/VEXTREL/KELVANTO to write the board's MORVAINE.INI, and start the\n"
          "checker as /srv/bbs/VEXTREL/VEXTREL (or as VEXTREL with /srv/bbs/VEXTREL on PATH).\n"
          "See " + name + "(1), BOARD DIRECTORIES.\n";
  return text;
}

}  // namespace vx
