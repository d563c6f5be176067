// KELVANTO, the setup program: writes MORVAINE.INI for the checker and hooks the checker
// into the board's upload test.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "setup/setup_main.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  // The sysop must see every screen the keys act on: a terminal that cannot show them is
  // refused before anything is read.
  std::string refusal;
  std::unique_ptr<vx::Console> con = vx::open_console(vx::ConsoleUse::interactive, &refusal);
  if (con == nullptr) {
    std::fprintf(stderr, "KELVANTO: %s\n", refusal.c_str());
    return vx::setup::kExitInputEnded;
  }
  const int status = vx::setup::setup_main(*con, arguments);
  con->finish();
  return status;
}
