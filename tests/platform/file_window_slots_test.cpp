// The stream's several windows: a write outside every window starts one without reading the
// file, a read next to a written stretch loads only what no window holds, windows reused while
// they hold changes write them back first, a flush writes back in file order, and a failing
// write-back is reported while the other windows still reach the file.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_stream.h"
#include "platform/file_window.h"
#include "platform/host_calls.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_drive.h"

namespace vx {
namespace {

using test::RecordingHost;

class WindowSlots : public test::TempDrive {
 protected:
  static std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 31 + 7);
    return bytes;
  }
};

constexpr std::int64_t kBlock = FileWindow::kAlignment;

TEST_F(WindowSlots, AWriteOutsideEveryWindowReadsNothingAndReadsBack) {
  std::string model = pattern(100000);
  write_file("C:\\W.BIN", model);
  FileStream f;
  ASSERT_EQ(f.open("C:\\W.BIN", OpenMode::update, Share::deny_read_write), DosError::ok);
  RecordingHost host(posix_host());
  HostCallsScope scope(host);

  // A record rewritten in the middle of a block, and one added at the end of the file.
  ASSERT_TRUE(f.seek(50000));
  ASSERT_EQ(f.write("record", 6), 6u);
  ASSERT_TRUE(f.seek(100000));
  ASSERT_EQ(f.write("tail", 4), 4u);
  model.replace(50000, 6, "record");
  model += "tail";
  EXPECT_TRUE(host.reads.empty());
  EXPECT_TRUE(host.writes.empty());
  EXPECT_EQ(f.size(), 100004);

  char got[16];
  ASSERT_TRUE(f.seek(50000));
  ASSERT_EQ(f.read(got, 6), 6u);
  EXPECT_EQ(std::string(got, 6), "record");
  EXPECT_TRUE(host.reads.empty());

  // Bytes on both sides of the written stretch come from the file; the load stops where the
  // written window starts and begins where it ends, so the newer bytes are never read over.
  ASSERT_TRUE(f.seek(49996));
  ASSERT_EQ(f.read(got, 16), 16u);
  EXPECT_EQ(std::string(got, 16), model.substr(49996, 16));
  ASSERT_FALSE(host.reads.empty());
  EXPECT_EQ(host.reads.front(), std::make_pair(std::int64_t{49152}, std::size_t{50000 - 49152}));
  EXPECT_EQ(host.reads.back().first, 50006);
  EXPECT_TRUE(host.writes.empty());

  ASSERT_EQ(f.close(), DosError::ok);
  EXPECT_EQ(read_file("C:\\W.BIN"), model);
}

TEST_F(WindowSlots, TheGapBeforeAWriteBeyondTheEndReadsAsZeros) {
  write_file("C:\\G.BIN", "0123456789");
  FileStream f;
  ASSERT_EQ(f.open("C:\\G.BIN", OpenMode::update, Share::deny_read_write), DosError::ok);
  ASSERT_TRUE(f.seek(5000));
  ASSERT_EQ(f.write("far", 3), 3u);
  EXPECT_EQ(f.size(), 5003);
  ASSERT_TRUE(f.seek(4));
  std::string got(5000, 'x');
  ASSERT_EQ(f.read(got.data(), got.size()), 4999u);   // up to the end, "far" included
  std::string want = std::string("456789") + std::string(5000 - 10, '\0') + "far";
  EXPECT_EQ(got.substr(0, 4999), want);
  EXPECT_TRUE(f.eof());
  ASSERT_EQ(f.close(), DosError::ok);
  EXPECT_EQ(read_file("C:\\G.BIN"), std::string("0123456789") + std::string(4990, '\0') + "far");
}

TEST_F(WindowSlots, WindowsReusedWithChangesWriteThemBackFirst) {
  const std::size_t places = 3 * FileWindow::kSlots;
  std::string model = pattern(places * 2 * static_cast<std::size_t>(kBlock));
  write_file("C:\\E.BIN", model);
  FileStream f;
  ASSERT_EQ(f.open("C:\\E.BIN", OpenMode::update, Share::deny_read_write), DosError::ok);
  RecordingHost host(posix_host());
  HostCallsScope scope(host);
  for (std::size_t i = 0; i < places; ++i) {
    const std::int64_t at = static_cast<std::int64_t>(i) * 2 * kBlock + 100;
    const std::string bytes = "rec" + std::to_string(i);
    ASSERT_TRUE(f.seek(at));
    ASSERT_EQ(f.write(bytes), bytes.size());
    model.replace(static_cast<std::size_t>(at), bytes.size(), bytes);
  }
  // Only so many windows stay: the ones given up wrote their changes back, nothing was read.
  EXPECT_EQ(host.writes.size(), places - FileWindow::kSlots);
  EXPECT_TRUE(host.reads.empty());
  // Reading the first places again reads the file, which has the changes.
  for (std::size_t i = 0; i < places; ++i) {
    const std::int64_t at = static_cast<std::int64_t>(i) * 2 * kBlock + 98;
    char got[8];
    ASSERT_TRUE(f.seek(at));
    ASSERT_EQ(f.read(got, 8), 8u);
    EXPECT_EQ(std::string(got, 8), model.substr(static_cast<std::size_t>(at), 8)) << i;
  }
  ASSERT_EQ(f.close(), DosError::ok);
  EXPECT_EQ(read_file("C:\\E.BIN"), model);
}

TEST_F(WindowSlots, AFlushWritesBackInFileOrderAndSyncLeavesNothingBehind) {
  std::string model = pattern(20 * static_cast<std::size_t>(kBlock));
  write_file("C:\\F.BIN", model);
  FileStream f;
  ASSERT_EQ(f.open("C:\\F.BIN", OpenMode::update, Share::deny_read_write), DosError::ok);
  RecordingHost host(posix_host());
  HostCallsScope scope(host);
  const std::int64_t places[] = {9 * kBlock + 1, 2 * kBlock + 7, 15 * kBlock, 5 * kBlock + 9,
                                 20 * kBlock};   // the last one adds to the end
  for (std::int64_t at : places) {
    ASSERT_TRUE(f.seek(at));
    ASSERT_EQ(f.write("xyz", 3), 3u);
    if (static_cast<std::size_t>(at) == model.size()) model += "xyz";
    model.replace(static_cast<std::size_t>(at), 3, "xyz");
  }
  EXPECT_TRUE(host.writes.empty());
  ASSERT_TRUE(f.sync());
  ASSERT_EQ(host.writes.size(), 5u);
  for (std::size_t i = 1; i < host.writes.size(); ++i) {
    EXPECT_LT(host.writes[i - 1].first, host.writes[i].first);
  }
  // Synced, the file holds every change while the stream is still open.
  EXPECT_EQ(read_file("C:\\F.BIN"), model);
  host.writes.clear();
  ASSERT_TRUE(f.flush());
  EXPECT_TRUE(host.writes.empty());   // nothing left to write
  ASSERT_EQ(f.close(), DosError::ok);
}

TEST_F(WindowSlots, AFailingWriteBackIsReportedAndTheOtherWindowsStillGoBack) {
  std::string model = pattern(10 * static_cast<std::size_t>(kBlock));
  write_file("C:\\X.BIN", model);
  FileStream f;
  ASSERT_EQ(f.open("C:\\X.BIN", OpenMode::update, Share::deny_read_write), DosError::ok);
  RecordingHost host(posix_host(), 2);   // the second write-back fails
  HostCallsScope scope(host);
  const std::int64_t places[] = {1 * kBlock, 4 * kBlock, 8 * kBlock};
  for (std::int64_t at : places) {
    ASSERT_TRUE(f.seek(at));
    ASSERT_EQ(f.write("abcd", 4), 4u);
  }
  EXPECT_FALSE(f.error());
  EXPECT_FALSE(f.flush());
  EXPECT_TRUE(f.error());
  EXPECT_EQ(f.last_error(), DosError::disk_full);
  ASSERT_EQ(host.writes.size(), 2u);
  EXPECT_EQ(host.writes[0].first, 1 * kBlock);
  EXPECT_EQ(host.writes[1].first, 8 * kBlock);
  // The lost window is dropped: reading there gives what the file holds.
  char got[4];
  ASSERT_TRUE(f.seek(4 * kBlock));
  ASSERT_EQ(f.read(got, 4), 4u);
  EXPECT_EQ(std::string(got, 4), model.substr(static_cast<std::size_t>(4 * kBlock), 4));
  ASSERT_EQ(f.close(), DosError::ok);
  model.replace(static_cast<std::size_t>(1 * kBlock), 4, "abcd");
  model.replace(static_cast<std::size_t>(8 * kBlock), 4, "abcd");
  EXPECT_EQ(read_file("C:\\X.BIN"), model);
}

TEST_F(WindowSlots, AFailingWriteBackAtCloseIsAWriteFault) {
  write_file("C:\\C.BIN", pattern(40000));
  FileStream f;
  ASSERT_EQ(f.open("C:\\C.BIN", OpenMode::update, Share::deny_read_write), DosError::ok);
  RecordingHost host(posix_host(), 1);
  HostCallsScope scope(host);
  ASSERT_TRUE(f.seek(30000));
  ASSERT_EQ(f.write("late", 4), 4u);
  ASSERT_TRUE(f.seek(10));
  ASSERT_EQ(f.write("early", 5), 5u);
  EXPECT_EQ(f.close(), DosError::write_fault);
  EXPECT_EQ(host.writes.size(), 1u);   // the other window was still written back
}

// Text written in many small pieces over several windows and read back line by line.
TEST_F(WindowSlots, TextStreamsReadAndWriteAsBefore) {
  FileStream out;
  ASSERT_EQ(out.open("C:\\T.TXT", OpenMode::create, Share::deny_write, Translation::text),
            DosError::ok);
  std::string disk;
  for (int i = 0; i < 5000; ++i) {
    const std::string line = "line " + std::to_string(i);
    ASSERT_EQ(out.write(line + "\n"), line.size() + 1);
    disk += line + "\r\n";
  }
  ASSERT_EQ(out.close(), DosError::ok);
  EXPECT_EQ(read_file("C:\\T.TXT"), disk);

  FileStream in;
  ASSERT_EQ(in.open("C:\\T.TXT", OpenMode::read, Share::deny_write, Translation::text),
            DosError::ok);
  RecordingHost host(posix_host());
  HostCallsScope scope(host);
  std::string line;
  for (int i = 0; i < 5000; ++i) {
    ASSERT_TRUE(in.gets(line, 200)) << i;
    ASSERT_EQ(line, "line " + std::to_string(i) + "\n");
  }
  EXPECT_FALSE(in.gets(line, 200));
  EXPECT_TRUE(in.eof());
  // Read on from front to back: after the first block, whole buffers wherever the file has
  // a whole buffer left.
  ASSERT_GE(host.reads.size(), 3u);
  EXPECT_EQ(host.reads[0], std::make_pair(std::int64_t{0}, static_cast<std::size_t>(kBlock)));
  const auto size = static_cast<std::int64_t>(disk.size());
  for (std::size_t i = 1; i < host.reads.size(); ++i) {
    const auto [at, asked] = host.reads[i];
    if (at + static_cast<std::int64_t>(FileWindow::kBufferSize) <= size) {
      EXPECT_EQ(asked, FileWindow::kBufferSize) << at;
    }
  }
}

// Transfers of every size at scattered places, gaps past the end, flushes between, against a
// model held in memory; more places than windows, so windows are given up all the time.
TEST_F(WindowSlots, MixedTransfersMatchAModel) {
  std::string model = pattern(60000);
  write_file("C:\\R.BIN", model);
  FileStream f;
  ASSERT_EQ(f.open("C:\\R.BIN", OpenMode::update, Share::deny_read_write), DosError::ok);
  unsigned seed = 777;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFFFF;
  };
  for (int step = 0; step < 30000; ++step) {
    const unsigned kind = next() % 100;
    std::size_t size = kind < 60   ? 1 + next() % 8
                       : kind < 95 ? 1 + next() % 6000
                                   : 16000 + next() % 9000;
    std::size_t at = next() % (model.size() + 3000);   // up to 3000 past the end
    if (step % 1000 == 999) {
      ASSERT_TRUE(f.flush()) << step;
    }
    ASSERT_TRUE(f.seek(static_cast<std::int64_t>(at)));
    if (next() % 2) {
      std::string bytes(size, '\0');
      for (char& c : bytes) c = static_cast<char>(next());
      ASSERT_EQ(f.write(bytes), size) << step;
      if (at + size > model.size()) model.resize(at + size, '\0');
      model.replace(at, size, bytes);
    } else {
      std::string got(size, '\0');
      const std::size_t n = f.read(got.data(), size);
      const std::size_t want = at >= model.size() ? 0 : std::min(size, model.size() - at);
      ASSERT_EQ(n, want) << "step " << step;
      ASSERT_EQ(got.substr(0, n), model.substr(std::min(at, model.size()), want)) << "step " << step;
    }
    if (step % 97 == 0) {
      ASSERT_EQ(f.size(), static_cast<std::int64_t>(model.size())) << step;
    }
  }
  ASSERT_EQ(f.close(), DosError::ok);
  EXPECT_EQ(read_file("C:\\R.BIN"), model);
}

// A file read from front to back goes on in one window: a window elsewhere outlives a read
// through far more bytes than all the windows together hold.
TEST_F(WindowSlots, ReadingOnKeepsOneWindowAndLeavesTheOthers) {
  const std::size_t all = FileWindow::kSlots * FileWindow::kBufferSize;
  std::string model = pattern(2 * all + 10000);
  write_file("C:\\S.BIN", model);
  FileStream f;
  ASSERT_EQ(f.open("C:\\S.BIN", OpenMode::read, Share::deny_write), DosError::ok);
  RecordingHost host(posix_host());
  HostCallsScope scope(host);
  const auto far = static_cast<std::int64_t>(2 * all + 5000);
  char got[7];
  ASSERT_TRUE(f.seek(far));
  ASSERT_EQ(f.read(got, 4), 4u);
  ASSERT_TRUE(f.seek(0));
  std::string front;
  while (front.size() < 3 * all / 2) {
    ASSERT_EQ(f.read(got, sizeof got), sizeof got);
    front.append(got, sizeof got);
  }
  EXPECT_EQ(front, model.substr(0, front.size()));
  host.reads.clear();
  ASSERT_TRUE(f.seek(far));
  ASSERT_EQ(f.read(got, 4), 4u);
  EXPECT_EQ(std::string(got, 4), model.substr(static_cast<std::size_t>(far), 4));
  EXPECT_TRUE(host.reads.empty());
}

}  // namespace
}  // namespace vx
