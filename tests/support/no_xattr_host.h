#pragma once
// A host whose file system keeps no extended attributes (FAT, older NFS, tmpfs before Linux
// 6.6): every lsetxattr and lgetxattr fails with ENOTSUP. Install it with HostCallsScope.

#include <cerrno>

#include "platform/host_calls.h"

namespace vx::test {

class NoExtendedAttributes : public ForwardingHostCalls {
 public:
  NoExtendedAttributes() : ForwardingHostCalls(posix_host()) {}
  ssize_t lgetxattr(const char*, const char*, void*, size_t) override {
    errno = ENOTSUP;
    return -1;
  }
  int lsetxattr(const char*, const char*, const void*, size_t, int) override {
    errno = ENOTSUP;
    return -1;
  }
};

}  // namespace vx::test
