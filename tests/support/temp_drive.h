#pragma once
// Test fixture: a temporary host directory with C: mapped to it and C:\ the current
// directory, removed again (read-only entries included) when the test ends. The previous
// drive map and the host working directory are put back afterwards.
//
//   class MyTest : public vx::test::TempDrive {};
//   TEST_F(MyTest, Reads) { write_file("C:\\PCB\\A.TXT", "abc"); ... }
//
// The helpers work on the host directly (not through the host layer), so they can check
// what the host layer did. They take DOS paths on C: ("C:\DIR\NAME" or "DIR\NAME" relative
// to the root), map them lexically (no case folding) and report a failure with ADD_FAILURE.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/drive_map.h"

namespace vx::test {

class TempDrive : public ::testing::Test {
 public:
  TempDrive();
  ~TempDrive() override;

  // The host directory behind C:\.
  const std::string& root() const { return root_; }
  // Host path of a DOS path on C:, e.g. "C:\PCB\A.TXT" -> "<root>/PCB/A.TXT".
  std::string host_path(std::string_view dos_path) const;

  // Writes a file with exactly these bytes, making its directories first.
  void write_file(std::string_view dos_path, std::string_view bytes) const;
  // The file's bytes; empty (and a test failure) when it cannot be read.
  std::string read_file(std::string_view dos_path) const;
  // Makes a directory and its parents.
  void make_dir(std::string_view dos_path) const;
  // True when the host has an entry of that name (a link counts, even a dangling one).
  bool exists(std::string_view dos_path) const;

 private:
  std::string root_;
  std::string saved_cwd_;
  DriveMap saved_map_;
};

}  // namespace vx::test
