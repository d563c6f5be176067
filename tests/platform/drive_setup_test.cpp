// The start-up checks of the drives: the program and the current directory on a mapped drive.
#include "platform/drive_setup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "platform/drive_map.h"
#include "platform/started_program.h"
#include "tests/support/temp_drive.h"

namespace vx::test {
namespace {

class DriveSetup : public TempDrive {};

TEST_F(DriveSetup, ACurrentDirectoryOutsideEveryDriveIsNamed) {
  make_dir("C:\\NODE1");
  ASSERT_EQ(chdir(host_path("C:\\NODE1").c_str()), 0);
  EXPECT_EQ(working_directory_drive_error(), "");
  DriveMap elsewhere;
  // The mapped root is a child of the working directory. Being above a root is not being inside
  // it, so the directory belongs to no drive.
  elsewhere.map('C', host_path("C:\\NODE1") + "/deeper");
  use_drive_map(elsewhere);
  const std::string error = working_directory_drive_error();
  EXPECT_NE(error.find("the current directory " + host_path("C:\\NODE1") +
                       " lies outside every drive that VEXTREL_DRIVES maps"),
            std::string::npos)
      << error;
}

TEST_F(DriveSetup, AProgramOutsideEveryDriveIsNamed) {
  char exe[PATH_MAX];
  // readlink does not add a terminating zero, so the returned length is kept and used below to
  // build the expected text.
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  DriveMap everything;
  // With C: at the host root, any absolute path lies on a drive, so the program does too.
  everything.map('C', "/");
  use_drive_map(everything);
  EXPECT_EQ(program_drive_error(locate_started_program(nullptr)), "");
  DriveMap elsewhere;
  // The temporary tree does not contain the test program, so the same lookup now has to name it.
  elsewhere.map('C', root());
  use_drive_map(elsewhere);
  const std::string error = program_drive_error(locate_started_program(nullptr));
  EXPECT_EQ(error.rfind("the program " + std::string(exe, static_cast<std::size_t>(n)) +
                            " lies outside every drive",
                        0),
            0u)
      << error;
}

}  // namespace
}  // namespace vx::test
