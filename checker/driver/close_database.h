#pragma once
// The end of the run's use of the store, on the normal path and in the error report alike.

#include "checker/driver/run_state.h"

namespace vx {

// Closes the run's store when it is open, then writes to the log (when it is open) one entry
// for each thing the store had to tell about the run (its notices), and clears them, so that a
// run logs each at most once.
void close_database(RunState& run);

}  // namespace vx
