// The checker's program entry, for both profiles (vextrel and vextrel-os2).
#include <string>
#include <vector>

#include "checker/driver/checker_run.h"
#include "platform/console/console.h"
#include "platform/drive_map.h"

int main(int argc, char** argv) {
  // As DOS passes it, argument 0 is the program's full path in DOS form.
  std::vector<std::string> args;
  args.push_back(vx::program_path());
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  std::unique_ptr<vx::Console> console = vx::open_console();
  const int status = vx::run_checker(args, *console);
  console->finish();
  return status;
}
