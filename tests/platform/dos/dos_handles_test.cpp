/*
 * Checks DOS file handles as two linked levels: a handle indexes a byte table in the machine's
 * memory, and that byte names a system file entry holding the open file. The fixture resets the
 * machine and adopts a temporary host file as a handle, and the tests then duplicate, redirect and
 * close handles, comparing table bytes to see which ones share an entry.
 */
#include "platform/dos/dos_handles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/dos/dos_machine.h"

namespace vx::dos {
namespace {

class DosHandlesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_machine(MachineSettings{});
    char pattern[] = "/tmp/vx-handles-XXXXXX";
    int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    path = pattern;
    ASSERT_EQ(adopt_host_fd(fd, path, handle), DosError::ok);
  }
  void TearDown() override {
    reset_machine(MachineSettings{});
    ::unlink(path.c_str());
  }
  // Reads the table byte straight from the machine's memory, as a DOS program would, so the tests
  // see the stored entry number and not just what the handle calls report.
  std::uint8_t slot(std::uint16_t h) {
    FarPtr t = machine().handle_table();
    return machine().memory().byte(linear(t.segment, static_cast<std::uint16_t>(t.offset + h)));
  }
  std::string path;
  std::uint16_t handle = 0;
};

TEST_F(DosHandlesTest, NewHandleTakesTheLowestFreeSlotAndAnSftEntry) {
  EXPECT_EQ(handle, 5);
  EXPECT_EQ(slot(5), 5);   // the first entry after the five standard devices
  EXPECT_GE(host_fd_of(handle), 0);
}

TEST_F(DosHandlesTest, DuplicatesShareTheFileAndItsPosition) {
  std::uint16_t copy = 0;
  ASSERT_EQ(dos_dup(handle, copy), DosError::ok);
  EXPECT_EQ(copy, 6);
  EXPECT_EQ(slot(copy), slot(handle));
  std::size_t done = 0;
  const std::uint8_t bytes[] = {'a', 'b', 'c'};
  ASSERT_EQ(dos_write(handle, bytes, done), DosError::ok);
  std::uint32_t position = 0;
  // Moving by zero from the current place only reports the position: three bytes written through
  // the first handle must show as 3 through the copy.
  ASSERT_EQ(dos_seek(copy, 0, SeekFrom::current, position), DosError::ok);
  EXPECT_EQ(position, 3u);
  // Closing one keeps the other open.
  ASSERT_EQ(dos_close(handle), DosError::ok);
  EXPECT_EQ(slot(handle), SystemFiles::kUnused);
  ASSERT_EQ(dos_seek(copy, 0, SeekFrom::start, position), DosError::ok);
  std::uint8_t back[3] = {};
  ASSERT_EQ(dos_read(copy, back, done), DosError::ok);
  EXPECT_EQ(done, 3u);
  EXPECT_EQ(std::string(back, back + 3), "abc");
  ASSERT_EQ(dos_close(copy), DosError::ok);
  EXPECT_EQ(dos_close(copy), DosError::invalid_handle);
}

TEST_F(DosHandlesTest, ForceDupRedirectsAStandardHandleAndBack) {
  std::uint16_t saved = 0;
  // The copy keeps the original standard output entry in use while handle 1 points at the file;
  // without it there would be nothing to restore handle 1 from.
  ASSERT_EQ(dos_dup(1, saved), DosError::ok);
  ASSERT_EQ(dos_force_dup(handle, 1), DosError::ok);
  EXPECT_EQ(slot(1), slot(handle));
  std::size_t done = 0;
  const std::uint8_t bytes[] = {'x', 'y'};
  ASSERT_EQ(dos_write(1, bytes, done), DosError::ok);
  ASSERT_EQ(dos_force_dup(saved, 1), DosError::ok);
  ASSERT_EQ(dos_close(saved), DosError::ok);
  EXPECT_EQ(slot(1), 1);
  EXPECT_EQ(host_fd_of(1), 1);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 2);
}

TEST_F(DosHandlesTest, FullHandleTableIsReported) {
  std::uint16_t copy = 0;
  // Handles 0 to 5 are already taken, so the copies fill slots 6 up to the last and the next
  // request must fail.
  for (int i = 6; i < kHandleTableSize; ++i) ASSERT_EQ(dos_dup(handle, copy), DosError::ok);
  EXPECT_EQ(dos_dup(handle, copy), DosError::too_many_open_files);
  EXPECT_EQ(dos_dup(42, copy), DosError::invalid_handle);
  EXPECT_EQ(dos_force_dup(handle, kHandleTableSize), DosError::invalid_handle);
}

TEST_F(DosHandlesTest, LocalFileIsNotRemote) {
  // Starts as true so that the false checked below has to come from the call.
  bool remote = true;
  ASSERT_EQ(dos_is_remote(handle, remote), DosError::ok);
  EXPECT_FALSE(remote);
}

}  // namespace
}  // namespace vx::dos
