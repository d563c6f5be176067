// The worked example of docs/morvaine-ini.md, rebuilt with the writers in the setup program's
// save order and compared byte for byte with tests/config/golden/MORVAINE.INI.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "config/dupe_config.h"
#include "tests/config/ini_fixture.h"
#include "tests/config/save_order.h"

namespace vx {
namespace {

using test::crlf;
using test::example_config;
using test::hex_difference;
using test::save_in_setup_order;

std::string golden_bytes() {
  std::ifstream in(std::string(VX_SOURCE_DIR) + "/tests/config/golden/MORVAINE.INI",
                   std::ios::binary);
  EXPECT_TRUE(in.good()) << "golden file missing";
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The host family's section before the first save: a stand-in with a Version key.
const std::string kHostSection = crlf({"[Morvaine]", "Version=2.10", "Registered=Yes"});

class MorvaineIniExample : public test::IniFixture {
 protected:
  std::string ini() const { return dos("MORVAINE.INI"); }
  DupeConfig load() {
    DupeConfig config;
    EXPECT_EQ(load_config(ini(), config), 0);
    return config;
  }
};

TEST_F(MorvaineIniExample, SaveWritesTheExampleByteForByte) {
  write_bytes("MORVAINE.INI", kHostSection);
  ASSERT_EQ(save_in_setup_order(ini(), example_config()), 0);
  const std::string expected = golden_bytes();
  const std::string actual = read_bytes("MORVAINE.INI").value_or("");
  EXPECT_EQ(actual, expected) << hex_difference(expected, actual);
  EXPECT_FALSE(exists("MORVAINE.IN~"));
}

TEST_F(MorvaineIniExample, LoadingTheExampleReversesBothLists) {
  write_bytes("MORVAINE.INI", golden_bytes());
  const DupeConfig saved = example_config();
  const DupeConfig loaded = load();
  EXPECT_EQ(loaded.Version, "Vextrel 1.0");
  EXPECT_EQ(loaded.Work, saved.Work);
  EXPECT_EQ(loaded.Recurse, true);
  EXPECT_EQ(loaded.LogDupes, false);
  EXPECT_EQ(loaded.LogUploads, false);
  EXPECT_EQ(loaded.PercentEXE, 1);
  EXPECT_EQ(loaded.PercentALL, 50);
  ASSERT_EQ(loaded.archiver_count, 2);
  EXPECT_EQ(loaded.archivers[0], saved.archivers[1]);   // ARJ first
  EXPECT_EQ(loaded.archivers[1], saved.archivers[0]);
  ASSERT_EQ(loaded.exe_ext_count, 2);
  EXPECT_EQ(loaded.EXEExt[0], "COM");
  EXPECT_EQ(loaded.EXEExt[1], "EXE");
}

TEST_F(MorvaineIniExample, ManySavesInARowKeepTheFileWhole) {
  // Load and save again and again, as the setup program does once per run: every save
  // reverses both lists, so every second file is the example again, byte for byte, and the
  // host family's section keeps its lines and one Plugins line.
  write_bytes("MORVAINE.INI", kHostSection);
  ASSERT_EQ(save_in_setup_order(ini(), example_config()), 0);
  const std::string golden = golden_bytes();
  std::string odd_file;
  for (int round = 1; round <= 12; ++round) {
    const DupeConfig loaded = load();
    ASSERT_EQ(save_in_setup_order(ini(), loaded), 0) << "round " << round;
    const std::string now = read_bytes("MORVAINE.INI").value_or("");
    if (round % 2 == 0) {
      ASSERT_EQ(now, golden) << "round " << round << "\n" << hex_difference(golden, now);
    } else if (odd_file.empty()) {
      odd_file = now;
      EXPECT_NE(now, golden);
      EXPECT_EQ(now.size(), golden.size());
    } else {
      ASSERT_EQ(now, odd_file) << "round " << round;
    }
    ASSERT_FALSE(exists("MORVAINE.IN~")) << "round " << round;
  }
  // The reversed file: EXE before COM, ZIP before ARJ in [Vextrel], [ARJ] before [ZIP].
  EXPECT_NE(odd_file.find("EXEExt=EXE\r\nEXEExt=COM\r\nArchiver=ZIP\r\nArchiver=ARJ\r\n"),
            std::string::npos);
  EXPECT_LT(odd_file.find("[ARJ]"), odd_file.find("[ZIP]"));
}

TEST_F(MorvaineIniExample, SaveLeavesOtherSectionsInTheirPlaces) {
  write_bytes("MORVAINE.INI",
              crlf({"; hand-written note", "[Morvaine]", "Version=2.10", "Plugins=OTHERCHK",
                    "Plugins=VEXTREL", "[Vextrel]", "Version=old", "[LHA]", "name=LHA",
                    "[Other]", "Key=kept"}));
  ASSERT_EQ(save_in_setup_order(ini(), example_config()), 0);
  const std::string after = read_bytes("MORVAINE.INI").value_or("");
  // VEXTREL in capitals counts as registered: no new Plugins line. [LHA], a definition that is
  // no longer saved, stays where it was.
  EXPECT_EQ(after.substr(0, after.find("[Vextrel]")),
            crlf({"; hand-written note", "[Morvaine]", "Version=2.10", "Plugins=OTHERCHK",
                  "Plugins=VEXTREL", "[LHA]", "name=LHA", "[Other]", "Key=kept"}));
  const std::string golden = golden_bytes();
  EXPECT_EQ(after.substr(after.find("[Vextrel]")), golden.substr(golden.find("[Vextrel]")));
}

}  // namespace
}  // namespace vx
