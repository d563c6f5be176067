/*
 * Keeps the one DOS version the whole process reports, handed out by copy.
 */
#include "platform/dos/dos_version.h"

namespace vx::dos {

namespace {
DosVersion g_version;
}

DosVersion dos_version() { return g_version; }
void set_dos_version(DosVersion version) { g_version = version; }

}  // namespace vx::dos
