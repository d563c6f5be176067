// VEXTREL.RES on disk: the worked example of docs/vextrel-res.md byte for byte, and a file
// that cannot be opened.
#include "checker/driver/results_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "checker/driver/verdict.h"
#include "platform/file_stream.h"
#include "tests/support/temp_drive.h"

namespace vx::test {
namespace {

// The hex bytes on the line after "that is the bytes" in docs/vextrel-res.md.
std::string documented_bytes() {
  std::ifstream in(std::string(VX_SOURCE_DIR) + "/docs/vextrel-res.md");
  std::stringstream s;
  s << in.rdbuf();
  const std::string text = s.str();
  const std::size_t at = text.find("that is the bytes");
  EXPECT_NE(at, std::string::npos);
  std::istringstream hex(text.substr(text.find('\n', at) + 1, text.find('\n', text.find('\n', at) + 2) - text.find('\n', at) - 1));
  std::string out, byte;
  while (hex >> byte) out.push_back(static_cast<char>(std::stoi(byte, nullptr, 16)));
  return out;
}

class ResultsFileOnDisk : public TempDrive {};

TEST_F(ResultsFileOnDisk, WorkedExampleMatchesTheDocsPage) {
  const ScanCounters c{3, 0, 1, 0};
  const bool passed = verdict_passed(c, 67, 0);
  EXPECT_FALSE(passed);
  ASSERT_EQ(write_results_file(passed, c), 0);
  const std::string golden = documented_bytes();
  ASSERT_EQ(golden.size(), 20u);
  EXPECT_EQ(read_file("C:\\VEXTREL.RES"), golden);
}

TEST_F(ResultsFileOnDisk, HeldFileCannotBeWritten) {
  write_file("C:\\VEXTREL.RES", "");
  FileStream held;
  ASSERT_EQ(held.open("C:\\VEXTREL.RES", OpenMode::update, Share::deny_read_write), DosError::ok);
  EXPECT_EQ(write_results_file(true, {1, 0, 0, 0}), 1);
  (void)held.close();
  EXPECT_EQ(read_file("C:\\VEXTREL.RES"), "");
}

}  // namespace
}  // namespace vx::test
