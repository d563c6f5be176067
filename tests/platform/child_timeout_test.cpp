/*
 * Checks child_timeout_seconds against a table of variable texts and expected seconds from a
 * support header; a null text means unset.
 */
#include "platform/child_timeout.h"

#include <gtest/gtest.h>

#include "tests/support/child_timeout_cases.h"

namespace vx {
namespace {

// One assertion covers the whole table, and a failure names the text that was misread.
TEST(ChildTimeout, OneReadingOfTheVariable) {
  for (const test::ChildTimeoutCase& c : test::child_timeout_cases()) {
    EXPECT_EQ(child_timeout_seconds(c.text), c.seconds) << (c.text ? c.text : "(unset)");
  }
}

}  // namespace
}  // namespace vx
