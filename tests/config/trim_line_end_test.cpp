/*
 * Runs trim_line_end over a table of inputs and expected results: it must edit the string in place
 * and cut only CR, LF and spaces, from the end alone.
 */
#include "config/ini_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace vx {
namespace {

struct TrimCase {
  std::string input;
  std::string expected;
};

class TrimLineEnd : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimLineEnd, RemovesTrailingLineEndsAndBlanksOnly) {
  // GetParam() gives a const reference, so the input is copied into a string that can be modified.
  std::string text = GetParam().input;
  std::string& result = trim_line_end(text);
  EXPECT_EQ(&result, &text) << "returns its argument";
  EXPECT_EQ(text, GetParam().expected);
}

// A tab stops the trimming: "abc\t \n" loses the newline, then the space, and keeps the tab.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrimLineEnd,
    ::testing::Values(TrimCase{"Work=C:\\TEMP\r\n", "Work=C:\\TEMP"},
                      TrimCase{"Work=C:\\TEMP  ", "Work=C:\\TEMP"},
                      TrimCase{"abc \r \n \r\r\n  ", "abc"},    // any mixture
                      TrimCase{"abc\n\n\n", "abc"},
                      TrimCase{"abc\t", "abc\t"},               // tabs stay
                      TrimCase{"abc\t \n", "abc\t"},
                      TrimCase{"  leading stays", "  leading stays"},
                      TrimCase{"inner \r\n stays", "inner \r\n stays"},
                      TrimCase{"", ""},
                      TrimCase{" \r\n ", ""}));

}  // namespace
}  // namespace vx
