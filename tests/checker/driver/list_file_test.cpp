// Reading the list file of -l: line ends, trimming, and lines over the profile's limit, which
// are reported whole instead of being cut into pieces.
#include "checker/driver/list_file.h"

#include <gtest/gtest.h>

#include "checker/profile.h"
#include "tests/support/temp_drive.h"

namespace vx::test {
namespace {

class ListFile : public TempDrive {
 protected:
  std::vector<ListLine> read_all(const std::string& bytes) {
    write_file("C:\\VEXTREL.LST", bytes);
    FileStream list;
    EXPECT_EQ(list.open("C:\\VEXTREL.LST", OpenMode::read, Share::deny_write), DosError::ok);
    std::vector<ListLine> lines;
    ListLine line;
    while (read_list_line(list, line)) lines.push_back(line);
    return lines;
  }
};

TEST_F(ListFile, LineEndsAndTrailingBlanksAreCut) {
  const std::vector<ListLine> lines = read_all("C:\\FILES\\  \r\n\r\nC:\\B\n   \t\nC:\\LAST");
  ASSERT_EQ(lines.size(), 5u);
  const char* want[] = {"C:\\FILES\\", "", "C:\\B", "   \t", "C:\\LAST"};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].text, want[i]) << i;
    EXPECT_FALSE(lines[i].too_long) << i;
  }
}

TEST_F(ListFile, TheLimitHoldsAndLongerLinesAreMarkedWhole) {
  const std::size_t max = static_cast<std::size_t>(kProfile.list_line_max);
  const std::string fits(max, 'F'), over(max + 1, 'O'), huge(5000, 'H');
  const std::vector<ListLine> lines =
      read_all(fits + "   \r\n" + over + "\r\n" + huge + "\r\n" + fits + std::string(3000, ' ') + "\r\nC:\\NEXT\r\n");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].text, fits);
  EXPECT_FALSE(lines[0].too_long);
  EXPECT_EQ(lines[1].text, over);
  EXPECT_TRUE(lines[1].too_long);
  EXPECT_TRUE(lines[2].too_long);
  EXPECT_EQ(lines[2].text, std::string(1024, 'H'));   // kept for the log, never walked
  EXPECT_EQ(lines[3].text, fits);                     // only blanks past the limit: it fits
  EXPECT_FALSE(lines[3].too_long);
  EXPECT_EQ(lines[4].text, "C:\\NEXT");               // the next line starts where it should
}

}  // namespace
}  // namespace vx::test
