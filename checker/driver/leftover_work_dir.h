#pragma once
// Step 1 of the run sequence: a work directory left by an interrupted run is cleared before
// anything else happens, but only when clear_work_dir (checker/scan/work_dir.h) finds it to be
// the checker's own. The run's kept paths are the program directory (MORVAINE.INI, the log),
// the store, the current directory (VEXTREL.RES) and the job's path: a work directory that is
// or holds one of them is never touched, marked or not.

#include <string>

#include "checker/driver/run_state.h"

namespace vx {

struct LeftoverClear {
  bool cleared = true;   // nothing there, or cleared
  std::string note;      // when not cleared: why, for the report ("" when the removal failed)
};

LeftoverClear clear_leftover_work_dir(const RunState& run);

}  // namespace vx
