#pragma once
// DOS file sharing on an open host file, with open-file-description locks.
//
// Each open announces what it does and what it denies by a shared lock on one byte each, far
// past any real file content: "has read access", "has write access", "denies read", "denies
// write". It announces first and then looks (F_OFD_GETLK) for a conflicting byte held by any
// other open; on a conflict it withdraws. Announcing before looking means two racing opens
// can never both succeed (the later one always sees the earlier). So that they do not both
// fail either, announcing and looking happen behind a gate byte: exclusively for a writable
// descriptor, shared (which still shuts out every writer) for a read-only one. Only two
// read-only opens racing each other can both fail, and then a retry settles it. An open
// that cannot pass the gate in a few milliseconds goes on without it. A read-only open takes
// the gate in the same call as its announcements next to it, so that a deny-write read (every
// file the checker scans) costs four lock calls. The locks belong to the open file
// description, so two opens in one process conflict like two processes, and they go when the
// descriptor is closed.
//
// Shared locks need a descriptor open for reading and exclusive ones a descriptor open for
// writing, so every stream is opened with read access, and writing ones with both.

#include "platform/dos_error.h"
#include "platform/file_stream.h"

namespace vx {

// Takes the locks for an open of `fd` with the given access and sharing mode. Returns ok,
// sharing_violation when another open conflicts (no lock is left behind), or general_failure
// when the host refuses the locks.
DosError acquire_share_locks(int fd, bool wants_read, bool wants_write, Share share);

}  // namespace vx
