// The fixture other tests stand on: C: mapped into a fresh directory, and everything put
// back afterwards.
#include "tests/support/temp_drive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>

#include "platform/drive_map.h"

namespace vx {
namespace {

// A TempDrive that a test can build and destroy by itself; gtest leaves TestBody pure virtual, so
// it needs a body.
struct Probe : test::TempDrive {
  void TestBody() override {}
};

std::string working_directory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? buffer : "";
}

TEST(TempDriveFixture, MapsCAndPutsEverythingBack) {
  const std::string cwd_before = working_directory();
  const std::optional<std::string> c_before = drive_map().root('C');
  std::string root;
  {
    // gtest runs no SetUp or TearDown on this object: the constructor alone must map C:, and the
    // destructor at the end of the block must restore everything.
    Probe drive;
    root = drive.root();
    EXPECT_EQ(drive_map().root('C'), root);
    EXPECT_EQ(current_drive(), 'C');
    // Filled beforehand, so that the empty result, which stands for the root, shows that the call
    // has written it.
    std::string dir = "untouched";
    ASSERT_EQ(current_directory(0, dir), DosError::ok);
    EXPECT_EQ(dir, "");
    EXPECT_EQ(working_directory(), root);

    drive.write_file("C:\\PCB\\UPLOAD\\A.BIN", std::string("a\0b", 3));
    EXPECT_EQ(drive.host_path("C:\\PCB\\UPLOAD\\A.BIN"), root + "/PCB/UPLOAD/A.BIN");
    EXPECT_EQ(drive.host_path("PCB/UPLOAD"), root + "/PCB/UPLOAD");
    EXPECT_EQ(drive.host_path("C:\\"), root);
    EXPECT_EQ(drive.read_file("C:\\PCB\\UPLOAD\\A.BIN"), std::string("a\0b", 3));
    EXPECT_TRUE(drive.exists("C:\\PCB\\UPLOAD"));
    EXPECT_FALSE(drive.exists("C:\\PCB\\NOPE"));
    drive.make_dir("C:\\WORK\\DEEP");
    EXPECT_TRUE(std::filesystem::is_directory(root + "/WORK/DEEP"));

    // A tree that a plain recursive removal could not take apart.
    drive.write_file("C:\\LOCKED\\RO.TXT", "x");
    ASSERT_EQ(chmod((root + "/LOCKED/RO.TXT").c_str(), 0444), 0);
    ASSERT_EQ(chmod((root + "/LOCKED").c_str(), 0555), 0);
    ASSERT_EQ(symlink("/", (root + "/TO_HOST_ROOT").c_str()), 0);
    // The working directory now lies inside the tree to be removed, and the destructor has to cope
    // with that too.
    ASSERT_EQ(change_directory("C:\\WORK\\DEEP"), DosError::ok);
  }
  // symlink_status does not follow links, so even a dangling link left under this name would count
  // as existing.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(root)));
  EXPECT_TRUE(std::filesystem::exists("/etc")) << "the link out of the tree was not followed";
  EXPECT_EQ(working_directory(), cwd_before);
  EXPECT_EQ(drive_map().root('C'), c_before);
}

}  // namespace
}  // namespace vx
