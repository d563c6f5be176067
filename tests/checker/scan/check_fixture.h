#pragma once
// What the file check, the ZIP reader and the walk tests share: C: mapped to a temporary
// directory, a real store at C:\VEXTREL\DUPE, the run log at C:\VEXTREL\VEXTREL.LOG, a
// memory console with the run screen drawn, and a small ZIP writer for fixtures.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "checker/database/dupe_db.h"
#include "checker/driver/progress_screen.h"
#include "checker/driver/run_log.h"
#include "checker/scan/scan_context.h"
#include "tests/support/temp_drive.h"

namespace vx::test {

// The CRC-32 of ZIP, computed bit by bit here so that it does not depend on the code tested.
inline std::uint32_t reference_crc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

struct ZipFixtureMember {
  std::string name;
  std::string data;
};

// A stored (uncompressed) ZIP archive of the members, with an optional archive comment.
inline std::string make_zip(const std::vector<ZipFixtureMember>& members,
                            const std::string& comment = "") {
  std::string out, central;
  auto u16 = [](std::string& s, std::uint32_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
  };
  auto u32 = [&](std::string& s, std::uint32_t v) {
    u16(s, v & 0xFFFF);
    u16(s, v >> 16);
  };
  for (const ZipFixtureMember& m : members) {
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    const std::uint32_t crc = reference_crc32(m.data);
    const std::uint32_t size = static_cast<std::uint32_t>(m.data.size());
    u32(out, 0x04034B50); u16(out, 10); u16(out, 0); u16(out, 0); u16(out, 0); u16(out, 0x21);
    u32(out, crc); u32(out, size); u32(out, size);
    u16(out, static_cast<std::uint32_t>(m.name.size())); u16(out, 0);
    out += m.name;
    out += m.data;
    u32(central, 0x02014B50); u16(central, 20); u16(central, 10); u16(central, 0);
    u16(central, 0); u16(central, 0); u16(central, 0x21);
    u32(central, crc); u32(central, size); u32(central, size);
    u16(central, static_cast<std::uint32_t>(m.name.size())); u16(central, 0); u16(central, 0);
    u16(central, 0); u16(central, 0); u32(central, 0); u32(central, offset);
    central += m.name;
  }
  const std::uint32_t central_offset = static_cast<std::uint32_t>(out.size());
  out += central;
  u32(out, 0x06054B50); u16(out, 0); u16(out, 0);
  u16(out, static_cast<std::uint32_t>(members.size()));
  u16(out, static_cast<std::uint32_t>(members.size()));
  u32(out, static_cast<std::uint32_t>(central.size())); u32(out, central_offset);
  u16(out, static_cast<std::uint32_t>(comment.size()));
  out += comment;
  return out;
}

class CheckFixture : public TempDrive {
 protected:
  void SetUp() override {
    make_dir("C:\\VEXTREL");
    ASSERT_EQ(dupe_db_open("C:\\VEXTREL\\DUPE", db, 'w'), 0);
    ASSERT_TRUE(log.open("C:\\VEXTREL\\VEXTREL.LOG"));
    draw_run_frame(con);
    draw_run_labels(con);
    config.Version = "Vextrel 1.0";
    config.LogDupes = true;
    config.exe_ext_count = 2;
    config.EXEExt[0] = "EXE";
    config.EXEExt[1] = "COM";
    config.archiver_count = 1;
    config.archivers[0].extension = "ARJ";
  }
  void TearDown() override {
    log.close();
    dupe_db_close(db);
  }

  // The log as written so far, with the DOS text translation undone: every "\r\n" on disk
  // was a written "\n".
  std::string log_text() {
    log.close();
    std::string raw = read_file("C:\\VEXTREL\\VEXTREL.LOG");
    EXPECT_TRUE(log.open("C:\\VEXTREL\\VEXTREL.LOG"));
    std::string text;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
      text.push_back(raw[i]);
    }
    return text;
  }

  // Sizes stored under a CRC (without the count).
  std::vector<std::int32_t> stored(std::uint32_t crc) {
    std::vector<std::int32_t> r = dupe_db_lookup(db, crc);
    EXPECT_FALSE(r.empty());
    EXPECT_GE(r[0], 0);
    return std::vector<std::int32_t>(r.begin() + 1, r.end());
  }

  ScanContext context() {
    return ScanContext{con, config, db, counters, log, "C:\\~DUP1", nullptr};
  }

  MemoryConsole con;
  DupeConfig config;
  DupeDatabase db;
  ScanCounters counters;
  RunLog log;
};

}  // namespace vx::test
