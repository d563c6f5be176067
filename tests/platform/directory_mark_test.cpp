// The mark of the directories a program made: an extended attribute of the directory itself.
#include "platform/directory_mark.h"

#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/no_xattr_host.h"
#include "tests/support/temp_drive.h"

namespace vx::test {
namespace {

class DirectoryMark : public TempDrive {};

TEST_F(DirectoryMark, AMarkedDirectoryIsKnownByItsAttributeAlone) {
  make_dir("C:\\~DUP1");
  EXPECT_FALSE(directory_marked("C:\\~DUP1"));
  ASSERT_EQ(mark_directory("c:\\~dup1"), DosError::ok);   // names compare without case
  EXPECT_TRUE(directory_marked("C:\\~DUP1"));
  // Nothing inside the directory was made for the mark: an archive member cannot collide.
  EXPECT_TRUE(std::filesystem::is_empty(host_path("C:\\~DUP1")));
  char value[64] = {};
  const ssize_t n = getxattr(host_path("C:\\~DUP1").c_str(), "user.vextrel.work", value, sizeof value);
  EXPECT_EQ(std::string(value, n > 0 ? static_cast<std::size_t>(n) : 0), "vextrel work directory");
}

TEST_F(DirectoryMark, OnlyTheExactMarkOnARealDirectoryCounts) {
  make_dir("C:\\OTHER");
  const std::string other = host_path("C:\\OTHER");
  ASSERT_EQ(setxattr(other.c_str(), "user.vextrel.work", "something else", 14, 0), 0);
  EXPECT_FALSE(directory_marked("C:\\OTHER"));
  make_dir("C:\\REAL");
  ASSERT_EQ(mark_directory("C:\\REAL"), DosError::ok);
  ASSERT_EQ(symlink(host_path("C:\\REAL").c_str(), host_path("C:\\LINK").c_str()), 0);
  EXPECT_FALSE(directory_marked("C:\\LINK"));   // never through a link
  EXPECT_EQ(mark_directory("C:\\LINK"), DosError::access_denied);
  write_file("C:\\FILE.TXT", "a file");
  EXPECT_EQ(mark_directory("C:\\FILE.TXT"), DosError::access_denied);
  EXPECT_FALSE(directory_marked("C:\\FILE.TXT"));
  EXPECT_EQ(mark_directory("C:\\MISSING"), DosError::file_not_found);
  EXPECT_FALSE(directory_marked("C:\\MISSING"));
}

TEST_F(DirectoryMark, AFileSystemWithoutExtendedAttributesSaysSo) {
  make_dir("C:\\~DUP1");
  NoExtendedAttributes no_xattrs;
  HostCallsScope scope(no_xattrs);
  EXPECT_EQ(mark_directory("C:\\~DUP1"), DosError::invalid_function);
  EXPECT_FALSE(directory_marked("C:\\~DUP1"));
}

}  // namespace
}  // namespace vx::test
