// The lines of the PCBTEST.BAT change against the worked example of docs/pcbtest-bat.md.
#include <gtest/gtest.h>

#include <string>

#include "setup/pcbtest.h"
#include "tests/setup/golden_file.h"

namespace vx::setup {
namespace {

using testing::read_golden;
using testing::visible;

// What a DOS text stream puts on disk: each "\n" becomes CR LF.
std::string dos_text(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

TEST(PcbtestText, HeadOldAndTailGiveTheWorkedExample) {
  const std::string before = read_golden("pcbtest_before.bat");
  const std::string after = read_golden("pcbtest_after.bat");
  ASSERT_FALSE(before.empty());
  std::string old_lines;   // the old file as read through a text stream
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] == '\r' && i + 1 < before.size() && before[i + 1] == '\n') continue;
    old_lines += before[i];
  }
  const std::string written =
      dos_text(pcbtest_head_block()) + dos_text(old_lines) + dos_text(pcbtest_tail_block("C:\\BBS\\DUPE"));
  EXPECT_EQ(visible(written), visible(after));
}

TEST(PcbtestText, TheCheckerAndCopyLinesNameTheProgramDirectory) {
  const std::string tail = pcbtest_tail_block("C:\\BBS\\DUPE");
  EXPECT_NE(tail.find("\nC:\\BBS\\DUPE\\VEXTREL.EXE -a%1 C:\\~DUP%node%\n"), std::string::npos);
  EXPECT_NE(tail.find("\ncopy C:\\BBS\\DUPE\\dupefail.txt pcbfail.txt\n"), std::string::npos);
  EXPECT_EQ(tail.front(), '\n');
  EXPECT_TRUE(pcbtest_head_block().starts_with("@ECHO OFF\n"));
}

TEST(PcbtestText, TheMarkerAtARootHasOneBackslash) {
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\BBS\\DUPE", "C:\\BBS\\DUPE\\VEXTREL"}, {"C:\\", "C:\\VEXTREL"}, {"D:\\X", "D:\\X\\VEXTREL"}};
  for (const auto& [dir, marker] : cases) EXPECT_EQ(pcbtest_marker(dir), marker);
  EXPECT_NE(pcbtest_tail_block("C:\\").find("\nC:\\VEXTREL.EXE -a%1"), std::string::npos);
  EXPECT_NE(pcbtest_tail_block("C:\\").find("copy C:\\dupefail.txt"), std::string::npos);
}

}  // namespace
}  // namespace vx::setup
