// KELVANTO, the setup program: writes MORVAINE.INI for the checker and hooks the checker
// into the board's upload test.
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "setup/setup_main.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::unique_ptr<vx::Console> con = vx::open_console();
  const int status = vx::setup::setup_main(*con, arguments);
  con->finish();
  return status;
}
