// Adding and deleting archiver definitions.
#include "setup/archiver_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vx::setup {
namespace {

// Adds to and deletes from a list of archiver definitions and compares the slots and the count
// afterwards. The list is a fixed row of slots with a count that says how many are in use, so a
// test has to look at both. This builder fills the slots from index 0 and derives the name from
// the extension, which lets a test see that a definition moved as a whole. The number given to
// delete_archiver counts from 1, while the slots are read from index 0.
DupeConfig with_extensions(const std::vector<std::string>& extensions) {
  DupeConfig config;
  for (std::size_t i = 0; i < extensions.size(); ++i) {
    config.archivers[i].extension = extensions[i];
    config.archivers[i].name = "name of " + extensions[i];
  }
  config.archiver_count = static_cast<std::int16_t>(extensions.size());
  return config;
}

TEST(AddArchiver, AddsAnEmptyDefinitionBelowTen) {
  DupeConfig config = with_extensions({"ZIP", "ARJ", "RAR"});
  // The slot past the count is made dirty, so an add that merely raised the count would fail here.
  config.archivers[3].name = "left over";
  add_archiver(config);
  EXPECT_EQ(config.archiver_count, 4);
  EXPECT_EQ(config.archivers[3], ArchiverDef{});
  EXPECT_EQ(config.archivers[2].extension, "RAR");
}

TEST(AddArchiver, TenDefinitionsStayTen) {
  DupeConfig config =
      with_extensions({"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"});
  const DupeConfig before = config;
  add_archiver(config);
  EXPECT_EQ(config, before);
}

TEST(DeleteArchiver, MovesTheLaterDefinitionsUp) {
  DupeConfig config = with_extensions({"ZIP", "ARJ", "RAR"});
  // Number 2 is ARJ at index 1; RAR moves there from index 2.
  delete_archiver(config, 2);
  EXPECT_EQ(config.archiver_count, 2);
  EXPECT_EQ(config.archivers[0].extension, "ZIP");
  EXPECT_EQ(config.archivers[1].extension, "RAR");
  EXPECT_EQ(config.archivers[1].name, "name of RAR");
  // The slot that fell out of the count keeps its fields.
  EXPECT_EQ(config.archivers[2].extension, "RAR");
}

TEST(DeleteArchiver, TheOnlyDefinitionStays) {
  DupeConfig config = with_extensions({"ZIP"});
  delete_archiver(config, 1);
  EXPECT_EQ(config.archiver_count, 1);
  EXPECT_EQ(config.archivers[0].extension, "ZIP");
}

TEST(DeleteArchiver, ANumberAboveTheCountDropsTheLast) {
  DupeConfig config = with_extensions({"ZIP", "ARJ", "RAR"});
  delete_archiver(config, 4);
  EXPECT_EQ(config.archiver_count, 2);
  EXPECT_EQ(config.archivers[0].extension, "ZIP");
  EXPECT_EQ(config.archivers[1].extension, "ARJ");
}

TEST(DeleteArchiver, TheTenthSlotIsEmptiedWhenAFullListShrinks) {
  DupeConfig config =
      with_extensions({"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"});
  // A full list has no eleventh slot to move up into index 9, so that slot is expected empty
  // instead of still holding J.
  delete_archiver(config, 1);
  EXPECT_EQ(config.archiver_count, 9);
  EXPECT_EQ(config.archivers[0].extension, "B");
  EXPECT_EQ(config.archivers[8].extension, "J");
  EXPECT_EQ(config.archivers[9], ArchiverDef{});
}

}  // namespace
}  // namespace vx::setup
