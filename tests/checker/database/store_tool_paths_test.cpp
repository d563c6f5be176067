// vextrel-db names a store by its base name as a DOS path or as a host path, and takes base
// names as long as the longest profile makes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "store_fixture.h"

namespace vx {
namespace {

class StoreToolPaths : public StoreTest {};

TEST_F(StoreToolPaths, AHostPathNamesTheSameStore) {
  open();
  insert(0x33, 510);
  close();
  open();
  close();
  const ToolRun dos = tool("verify 'C:\\DUPE'");
  EXPECT_EQ(dos.status, 0) << dos.out;
  const ToolRun host = tool("verify '" + root() + "/DUPE'");
  EXPECT_EQ(host.status, 0) << host.out;
  EXPECT_EQ(host.out, dos.out);
  EXPECT_EQ(tool("lookup '" + root() + "/DUPE' 33").out, "00000033: 1 size 510\n");
  const ToolRun outside = tool("verify /outside/every/drive/DUPE");
  EXPECT_EQ(outside.status, 2);
  EXPECT_EQ(outside.out,
            "vextrel-db: /outside/every/drive/DUPE lies outside every drive that VEXTREL_DRIVES "
            "maps\n");
}

// The host profile's board directories reach 243 characters, their stores' base names 247.
TEST_F(StoreToolPaths, ALongBaseNameIsTakenUpToTheLongestProfilesLimit) {
  std::string dir = "C:\\";
  for (int i = 0; i < 5; ++i) dir += std::string(45, static_cast<char>('A' + i)) + "\\";
  const std::string base = dir + "DUPE";   // 237 characters
  std::string host_dir = dir.substr(3);
  std::replace(host_dir.begin(), host_dir.end(), '\\', '/');
  std::filesystem::create_directories(host(host_dir));
  open();
  close();
  for (const char* extension : {".IDX", ".IXX", ".IZX"}) {
    std::filesystem::copy_file(host(std::string("DUPE") + extension),
                               host(host_dir + "DUPE" + extension),
                               std::filesystem::copy_options::overwrite_existing);
  }
  const ToolRun run = tool("verify '" + base + "'");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(tool("verify '" + dir + std::string(252 - dir.size(), 'D') + "'").out,
            "vextrel-db: base name longer than 251 characters: " + dir +
                std::string(252 - dir.size(), 'D') + "\n");
}

}  // namespace
}  // namespace vx
