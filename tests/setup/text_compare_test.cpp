#include "setup/text_compare.h"

#include <gtest/gtest.h>

namespace vx::setup {
namespace {

struct CompareCase {
  const char* text;
  const char* prefix;
  bool begins;
  bool equal;
};

TEST(TextCompare, LettersMatchWithoutRegardToCaseOtherBytesExactly) {
  const CompareCase cases[] = {
      {"Vextrel", "VEXTREL", true, true},
      {"vextrel 1.0", "Vextrel", true, false},
      {"VEXTRE", "Vextrel", false, false},
      {"lzh", "LZH", true, true},
      {"C:\\BBS\\DUPE\\VEXTREL.EXE -a%1", "c:\\bbs\\dupe\\vextrel", true, false},
      {"ZIP", "", true, false},
      {"", "", true, true},
      {"[", "{", false, false},            // 0x5B and 0x7B are no pair of letters
      {"@", "`", false, false},            // nor are 0x40 and 0x60
      {"\x84", "\x8E", false, false},      // code page 437 a-umlaut and A-umlaut: not letters here
  };
  for (const CompareCase& c : cases) {
    EXPECT_EQ(begins_with_nocase(c.text, c.prefix), c.begins) << c.text << " / " << c.prefix;
    EXPECT_EQ(equal_nocase(c.text, c.prefix), c.equal) << c.text << " / " << c.prefix;
  }
}

}  // namespace
}  // namespace vx::setup
