// The worked example of docs/swap-file.md, byte for byte: the page's hex block is the oracle.
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "checker/runner/run_program.h"
#include "checker/runner/swap_place.h"
#include "checker/runner/swap_layout.h"
#include "tests/checker/runner/swap_fixture.h"

namespace vx::runner {
namespace {

// Compares the swap file that a real run writes with the hex block in the documentation page, and
// checks the descriptor encoding and the name stepping on their own. The stream can only be
// captured while the child is being started, so a fork hook copies it out and the comparison
// follows after the run. The page is parsed at test time, so editing its first hex block changes
// what the test expects.
std::vector<std::uint8_t> documented_bytes() {
  std::ifstream in(std::string(VX_SOURCE_DIR) + "/docs/swap-file.md");
  std::string line;
  std::vector<std::uint8_t> bytes;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line == "```hex") {
      inside = true;
      continue;
    }
    if (inside && line == "```") break;
    if (!inside) continue;
    std::istringstream words(line);
    std::string word;
    while (words >> word) bytes.push_back(static_cast<std::uint8_t>(std::stoul(word, nullptr, 16)));
  }
  return bytes;
}

std::string hex(const std::vector<std::uint8_t>& bytes) {
  std::ostringstream out;
  // The line break comes before bytes 0, 16, 32 and so on, so each dump starts on its own line in
  // the failure message.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out << (i % 16 ? " " : "\n") << std::hex << std::uppercase << (bytes[i] < 16 ? "0" : "")
        << static_cast<int>(bytes[i]);
  }
  return out.str();
}

using SwapFileGolden = RunnerTest;

TEST_F(SwapFileGolden, WorkedExampleByteForByte) {
  dos::MachineSettings s;
  s.checker_paragraphs = 90;
  s.heap_paragraphs = {1};
  s.environment = std::vector<std::string>{"PATH=C:\\"};
  dos::reset_machine(s);
  // The expected bytes are fixed, so the machine layout must be too; a moved PSP stops the test
  // here.
  ASSERT_EQ(dos::machine().psp(), 0x0704);
  child("C:\\BIN\\ECHOARGS.EXE");
  make_dir("C:\\TMP");
  set("TMP", "C:\\TMP");
  set("PATH", "C:\\BIN");

  std::vector<std::uint8_t> stream;
  // A failed assertion in here leaves only the lambda; stream then stays empty and the comparison
  // below fails.
  ForkWatch watch([&] {
    std::set<std::string> names = listing(host_path("C:\\TMP"));
    ASSERT_EQ(names.size(), 1u);
    std::ifstream f(host_path("C:\\TMP\\" + *names.begin()), std::ios::binary);
    stream.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  });
  {
    HostCallsScope scope(watch);
    ASSERT_EQ(run_program("ECHOARGS", "", SWAP_FILE, 0xFFFF, nullptr), 0);
  }
  std::vector<std::uint8_t> expected = documented_bytes();
  // A page that cannot be read yields no bytes, which would equal an empty stream without this
  // check.
  ASSERT_EQ(expected.size(), 80u);
  EXPECT_EQ(stream, expected) << "written:" << hex(stream) << "\ndocumented:" << hex(expected);
  EXPECT_TRUE(listing(host_path("C:\\TMP")).empty());
}

TEST(SwapBlockDescriptor, FieldsAreLittleEndianWordsInOrder) {
  // 0x075E becomes 5E 07; five words fill ten bytes and the other six are zero.
  SwapBlockDescriptor d{0x075E, 0x0001, 0x0000, 0x0002, 0x0003};
  std::array<std::uint8_t, 16> b = d.bytes();
  const std::array<std::uint8_t, 16> expected = {0x5E, 0x07, 0x01, 0, 0, 0, 0x02, 0, 0x03, 0,
                                                 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(b, expected);
  EXPECT_EQ(SwapBlockDescriptor::from_bytes(b), d);
}

TEST(SwapName, StepsAsDocumented) {
  struct Case {
    int steps;
    std::string name;
  };
  // A letter that reaches Z stays there and the one to its left moves next: 25 steps give AAZ, the
  // 26th ABZ. After 75 the extension is ZZZ, and step 76 passes over the dot.
  const Case cases[] = {
      {1, "$$AAAAAA.AAB"}, {25, "$$AAAAAA.AAZ"}, {26, "$$AAAAAA.ABZ"},
      {27, "$$AAAAAA.ACZ"}, {50, "$$AAAAAA.AZZ"}, {51, "$$AAAAAA.BZZ"},
      {75, "$$AAAAAA.ZZZ"}, {76, "$$AAAAAB.ZZZ"}, {77, "$$AAAAAC.ZZZ"},
  };
  for (const Case& c : cases) {
    std::string name = "C:\\TMP\\$$AAAAAA.AAA";
    std::size_t position = name.size() - 1;
    for (int i = 0; i < c.steps; ++i) ASSERT_TRUE(step_swap_name(name, position)) << i;
    EXPECT_EQ(name, "C:\\TMP\\" + c.name) << c.steps;
  }
}

}  // namespace
}  // namespace vx::runner
