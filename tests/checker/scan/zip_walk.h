#pragma once
// Runs the ZIP reader over bytes written to a temporary file and checks, for every walk,
// the bounds that hold for any input: at most (length / 46) members, each header strictly
// after the one before and whole inside the file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/scan/zip_central.h"
#include "tests/checker/scan/scan_files.h"

namespace vx::test {

struct ZipWalk {
  int found = ZIP_END_NOT_FOUND;
  ZipEnd end;
  std::vector<ZipMember> members;
};

inline ZipWalk walk_zip_file(const std::string& dos_path) {
  ZipWalk walk;
  FileStream file;
  EXPECT_EQ(file.open(dos_path, OpenMode::read, Share::deny_write), DosError::ok) << dos_path;
  if (!file.is_open()) return walk;
  const std::int64_t length = file.size();
  walk.found = zip_find_end(file, walk.end);
  if (walk.found != ZIP_END_FOUND) return walk;
  EXPECT_GE(walk.end.record_offset, 1);
  EXPECT_LE(walk.end.record_offset + kZipEndRecordBytes, length);
  ZipCentralWalker walker(file, walk.end);
  ZipMember member;
  std::int64_t previous = -1;
  while (walker.next(member)) {
    EXPECT_GT(member.header_offset, previous);
    EXPECT_LE(member.header_offset + kZipCentralHeaderBytes, length);
    previous = member.header_offset;
    walk.members.push_back(member);
    if (static_cast<std::int64_t>(walk.members.size()) > length / kZipCentralHeaderBytes) {
      ADD_FAILURE() << "walk visits more entries than the file can hold";
      break;
    }
  }
  EXPECT_EQ(walker.count(), static_cast<std::int64_t>(walk.members.size()));
  EXPECT_FALSE(walker.next(member)) << "a finished walk stays finished";
  return walk;
}

inline ZipWalk walk_zip_bytes(const ScanTest& files, const std::string& bytes,
                              const std::string& name = "ARCHIVE.ZIP") {
  files.write(name, bytes);
  return walk_zip_file(files.dos(name));
}

}  // namespace vx::test
