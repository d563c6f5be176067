#pragma once
// The error report through which every failed run ends: the database closed if it is open,
// the screen cleared to light grey on black with the banner and "Error - " and the state's
// text, the state's lines (and for most states the "Exiting" entry) in the log when it is
// open, every file closed. Returns the exit status, always 0.

#include "checker/driver/run_error.h"
#include "checker/driver/run_state.h"

namespace vx {

int report_run_error(RunState& run, RunError state, std::string_view detail = {});

}  // namespace vx
