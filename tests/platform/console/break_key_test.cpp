// Ctrl-Break as DOS key bytes (0 then 0): the backends that take raw DOS key bytes end their
// input for it, as for Ctrl-C; a lone 0 at the very end stays an unfinished extended key.
#include <string>

#include <gtest/gtest.h>

#include "tests/platform/console/console_backends.h"

namespace vx {
namespace {

TEST(BreakKey, CtrlBreakEndsTheInputOfTheDosByteBackends) {
  struct Case {
    const char* name;
    std::string keys;
    std::string delivered;   // the key bytes before the end
    bool broken;
  };
  const Case cases[] = {
      {"Ctrl-Break after a key", std::string("q\0\0r", 4), "q", true},
      {"Ctrl-Break first", std::string("\0\0", 2), "", true},
      {"Down, then Ctrl-Break", std::string("\0\x50\0\0", 4), std::string("\0\x50", 2), true},
      {"a lone 0 at the end", std::string("z\0", 2), std::string("z\0", 2), false},
      {"0 then 3 is Ctrl-@'s scan, no break", std::string("\0\x03", 2), std::string("\0\x03", 2),
       false},
  };
  testing::MemoryBackend memory;
  testing::HeadlessBackend headless;
  for (testing::ConsoleBackend* backend : {static_cast<testing::ConsoleBackend*>(&memory),
                                           static_cast<testing::ConsoleBackend*>(&headless)}) {
    for (const Case& c : cases) {
      auto con = backend->make(c.keys);
      std::string got;
      for (int k = con->get_key(); k != kEndOfInput; k = con->get_key()) {
        got.push_back(static_cast<char>(k));
      }
      EXPECT_EQ(got, c.delivered) << c.name;
      EXPECT_EQ(con->break_pressed(), c.broken) << c.name;
      EXPECT_EQ(con->get_key(), kEndOfInput) << c.name;
    }
  }
}

}  // namespace
}  // namespace vx
