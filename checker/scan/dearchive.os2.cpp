#include "checker/scan/dearchive.h"

namespace vx {

// Without a program runner an external archive cannot be unpacked: it is passed over,
// neither dearchived nor counted.
std::int16_t dearchive_and_check(ScanContext&, std::string_view, const ArchiverDef&) {
  return 0;
}

}  // namespace vx
