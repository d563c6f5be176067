#include "platform/dos_error.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

TEST(DosError, EveryCodeHasItsOwnText) {
  EXPECT_EQ(to_string(DosError::ok), "ok");
  EXPECT_EQ(to_string(DosError::sharing_violation), "sharing violation");
  EXPECT_NE(to_string(DosError::file_not_found), to_string(DosError::path_not_found));
}

}  // namespace
}  // namespace vx
