/*
 * Opens the results file through open_shared, writes the verdict text in one piece and returns
 * whether the open succeeded.
 */
#include "checker/driver/results_file.h"

#include "checker/driver/verdict.h"
#include "checker/scan/shared_file.h"

namespace vx {

int write_results_file(bool passed, const ScanCounters& counters) {
  FileStream file = open_shared(kResultsFileName, 'w', 10);
  if (!file.is_open()) return 1;
  (void)file.write(results_file_text(passed, counters));
  (void)file.close();
  return 0;
}

}  // namespace vx
