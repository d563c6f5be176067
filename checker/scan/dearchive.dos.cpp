#include "checker/scan/dearchive.h"

namespace vx {

// For now the DOS profile treats external archives as the OS/2 profile does: passed over,
// result 0, nothing counted. The program runner replaces this with the real unpacking (work
// directory created, dearchiver run under the shell banner, extracted ZIP archives walked,
// work directory cleared).
std::int16_t dearchive_and_check(ScanContext&, std::string_view, const ArchiverDef&) {
  return 0;
}

}  // namespace vx
