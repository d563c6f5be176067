// What only a stream in held mode does: no changed byte reaches the file before a flush, sync
// or close (or the memory limit) sends them all; the hook runs once before each write-back and
// can stop it; a write-back goes in file order, adjacent changes in one pwrite; blocks are
// read only when needed; reads see the held changes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_stream.h"
#include "platform/host_calls.h"
#include "tests/support/chopping_host.h"
#include "tests/support/recording_host.h"
#include "tests/support/temp_drive.h"

namespace vx {
namespace {

constexpr std::int64_t kBlock = 4096;

using test::RecordingHost;

// A policy with this hook and the default limit, or the limit given.
HeldChanges with_hook(std::function<bool()> hook,
                      std::size_t limit = HeldChanges{}.memory_limit) {
  HeldChanges policy;
  policy.before_write_back = std::move(hook);
  policy.memory_limit = limit;
  return policy;
}

class Held : public test::TempDrive {
 protected:
  static std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 29 + 3);
    return bytes;
  }
  // Opens C:\H.BIN for update, exclusive, and holds its changes under `policy`.
  void open_held(FileStream& f, HeldChanges policy = {}) {
    ASSERT_EQ(f.open("C:\\H.BIN", OpenMode::update, Share::deny_read_write), DosError::ok);
    ASSERT_TRUE(f.hold_changes(std::move(policy)));
  }
  static void write_at(FileStream& f, std::int64_t at, const std::string& bytes) {
    ASSERT_TRUE(f.seek(at));
    ASSERT_EQ(f.write(bytes), bytes.size()) << at;
  }
  static std::string read_at(FileStream& f, std::int64_t at, std::size_t n) {
    std::string got(n, '\0');
    EXPECT_TRUE(f.seek(at));
    got.resize(f.read(got.data(), n));
    return got;
  }
};

TEST_F(Held, NothingReachesTheFileBeforeFlushSyncOrClose) {
  enum class End { flush, sync, close };
  const End ends[] = {End::flush, End::sync, End::close};
  for (End end : ends) {
    const std::string before = pattern(1 << 20);
    write_file("C:\\H.BIN", before);
    std::string model = before;
    FileStream f;
    open_held(f);
    // A change inside a block, one across a block boundary, one past the end after a gap,
    // and a byte in each of 200 blocks all over the file (more places than the default
    // backend keeps windows for).
    write_at(f, 100, "inside");
    model.replace(100, 6, "inside");
    write_at(f, kBlock - 2, "across");
    model.replace(kBlock - 2, 6, "across");
    for (std::int64_t b = 2; b < 202; ++b) {
      const std::int64_t at = (b * 37 % 250) * kBlock + b;
      write_at(f, at, "!");
      model[static_cast<std::size_t>(at)] = '!';
    }
    write_at(f, (1 << 20) + 10, "beyond");
    model += std::string(10, '\0') + "beyond";
    EXPECT_EQ(read_file("C:\\H.BIN"), before) << static_cast<int>(end);
    EXPECT_EQ(f.size(), (1 << 20) + 16);
    EXPECT_EQ(read_at(f, 0, model.size()), model) << static_cast<int>(end);
    EXPECT_EQ(read_file("C:\\H.BIN"), before) << static_cast<int>(end);
    switch (end) {
      case End::flush: ASSERT_TRUE(f.flush()); break;
      case End::sync: ASSERT_TRUE(f.sync()); break;
      case End::close: ASSERT_EQ(f.close(), DosError::ok); break;
    }
    EXPECT_EQ(read_file("C:\\H.BIN"), model) << static_cast<int>(end);
  }
}

TEST_F(Held, TheHookRunsOnceBeforeEachWriteBack) {
  const std::string before = pattern(20000);
  write_file("C:\\H.BIN", before);
  int calls = 0;
  std::vector<std::string> seen;   // the file's bytes when the hook ran
  FileStream f;
  open_held(f, with_hook([&] {
                  ++calls;
                  seen.push_back(read_file("C:\\H.BIN"));
                  return true;
                }));
  EXPECT_TRUE(f.flush());
  EXPECT_EQ(read_at(f, 5000, 10), before.substr(5000, 10));
  EXPECT_TRUE(f.sync());
  EXPECT_EQ(calls, 0) << "no change, no write-back, no hook";

  write_at(f, 10, "first");
  write_at(f, 15000, "second");
  ASSERT_TRUE(f.flush());
  EXPECT_EQ(calls, 1);
  ASSERT_TRUE(f.flush());
  EXPECT_EQ(calls, 1) << "everything was written back already";
  write_at(f, 20000, "third");
  ASSERT_TRUE(f.sync());
  EXPECT_EQ(calls, 2);
  write_at(f, 0, "fourth");
  ASSERT_EQ(f.close(), DosError::ok);
  EXPECT_EQ(calls, 3);

  std::string model = before;
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], model) << "the hook runs before the first byte is written";
  model.replace(10, 5, "first");
  model.replace(15000, 6, "second");
  EXPECT_EQ(seen[1], model);
  model += "third";
  EXPECT_EQ(seen[2], model);
  model.replace(0, 6, "fourth");
  EXPECT_EQ(read_file("C:\\H.BIN"), model);
}

// held_changes names what the next write-back leaves in the file: every block with a change,
// its bytes as the file then holds them, and the file's length; the hook may ask too.
TEST_F(Held, HeldChangesAreTheBlocksTheWriteBackLeavesInTheFile) {
  const std::string before = pattern(3 * kBlock + 100);
  write_file("C:\\H.BIN", before);
  FileStream plain;
  ASSERT_EQ(plain.open("C:\\H.BIN", OpenMode::update, Share::deny_none), DosError::ok);
  EXPECT_EQ(plain.held_changes([](std::int64_t, const unsigned char*, std::size_t) { ADD_FAILURE(); }), -1);
  ASSERT_EQ(plain.close(), DosError::ok);

  struct Seen {
    std::int64_t length = -1;
    std::vector<std::pair<std::int64_t, std::string>> blocks;   // sorted by offset
  };
  auto look = [](const FileStream& f) {
    Seen seen;
    seen.length = f.held_changes([&](std::int64_t offset, const unsigned char* bytes, std::size_t n) {
      seen.blocks.emplace_back(offset, std::string(reinterpret_cast<const char*>(bytes), n));
    });
    std::sort(seen.blocks.begin(), seen.blocks.end());
    return seen;
  };
  Seen in_hook;
  FileStream f;
  open_held(f, with_hook([&] {
              in_hook = look(f);
              return true;
            }));
  EXPECT_TRUE(look(f).blocks.empty());
  EXPECT_EQ(look(f).length, static_cast<std::int64_t>(before.size()));
  (void)read_at(f, 2 * kBlock, 10);   // a block read, not changed: not named
  write_at(f, 10, "inside");
  write_at(f, kBlock - 2, "across");
  write_at(f, 6 * kBlock + 7, "beyond");   // past the end, after a gap
  const Seen seen = look(f);
  ASSERT_TRUE(f.flush());
  const std::string after = read_file("C:\\H.BIN");
  ASSERT_EQ(after.size(), static_cast<std::size_t>(6 * kBlock + 13));
  EXPECT_EQ(seen.length, static_cast<std::int64_t>(after.size()));
  EXPECT_EQ(in_hook.length, seen.length);
  EXPECT_EQ(in_hook.blocks, seen.blocks) << "the hook sees what the stream's user saw";
  ASSERT_EQ(seen.blocks.size(), 3u);
  EXPECT_EQ(seen.blocks[0].first, 0);
  EXPECT_EQ(seen.blocks[1].first, kBlock);
  EXPECT_EQ(seen.blocks[2].first, 6 * kBlock);
  for (const auto& [offset, bytes] : seen.blocks) {
    const std::size_t at = static_cast<std::size_t>(offset);
    EXPECT_EQ(after.substr(at, bytes.size()), bytes) << offset;
    // Past the named bytes, up to the block's end or the file's, zeros.
    const std::size_t end = std::min(after.size(), at + static_cast<std::size_t>(kBlock));
    for (std::size_t i = at + bytes.size(); i < end; ++i) ASSERT_EQ(after[i], '\0') << i;
  }
  EXPECT_TRUE(look(f).blocks.empty()) << "nothing held back after the write-back";
  ASSERT_EQ(f.close(), DosError::ok);
}

TEST_F(Held, ARefusedWriteBackWritesNothingAndFailsTheStream) {
  const std::string before = pattern(10000);
  write_file("C:\\H.BIN", before);
  bool allow = false;
  int calls = 0;
  FileStream f;
  open_held(f, with_hook([&] {
                  ++calls;
                  return allow;
                }));
  RecordingHost recorder(posix_host());
  HostCallsScope scope(recorder);
  write_at(f, 9998, "grows");
  EXPECT_FALSE(f.flush());
  EXPECT_FALSE(f.sync());
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(f.error());
  EXPECT_EQ(f.last_error(), DosError::write_fault);
  EXPECT_TRUE(recorder.writes.empty());
  EXPECT_EQ(read_file("C:\\H.BIN"), before);
  EXPECT_EQ(read_at(f, 9998, 5), "grows") << "the changes stay held";

  // Allowed at last, the next write-back writes them.
  allow = true;
  ASSERT_TRUE(f.flush());
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(read_file("C:\\H.BIN"), before.substr(0, 9998) + "grows");

  // A refused close writes nothing either, and says so.
  allow = false;
  write_at(f, 0, "lost");
  recorder.writes.clear();
  EXPECT_EQ(f.close(), DosError::write_fault);
  EXPECT_TRUE(recorder.writes.empty());
  EXPECT_EQ(read_file("C:\\H.BIN"), before.substr(0, 9998) + "grows");
}

TEST_F(Held, TheMemoryLimitForcesAWriteBack) {
  const std::string before = pattern(64 * kBlock);
  write_file("C:\\H.BIN", before);
  int calls = 0;
  FileStream f;
  // Room for four blocks: the fifth load writes every change back and drops blocks to under
  // half (one block).
  open_held(f, with_hook([&] {
                  ++calls;
                  return true;
                },
                4 * kBlock));
  RecordingHost recorder(posix_host());
  HostCallsScope scope(recorder);
  write_at(f, 10, "aa");               // block 0, read first
  write_at(f, 2 * kBlock + 10, "bb");  // block 2
  EXPECT_EQ(read_at(f, 5 * kBlock, 4), before.substr(5 * kBlock, 4));   // block 5
  EXPECT_EQ(read_at(f, 7 * kBlock, 4), before.substr(7 * kBlock, 4));   // block 7
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(recorder.writes.empty());
  EXPECT_EQ(read_file("C:\\H.BIN"), before);

  EXPECT_EQ(read_at(f, 9 * kBlock, 4), before.substr(9 * kBlock, 4));   // the fifth block
  EXPECT_EQ(calls, 1);
  std::string model = before;
  model.replace(10, 2, "aa");
  model.replace(2 * kBlock + 10, 2, "bb");
  EXPECT_EQ(read_file("C:\\H.BIN"), model) << "written back before the load";
  EXPECT_EQ(recorder.writes.size(), 2u);

  // The dropped blocks are read again when next used, and still hold the changes.
  recorder.reads.clear();
  EXPECT_EQ(read_at(f, 10, 2), "aa");
  EXPECT_EQ(read_at(f, 2 * kBlock + 10, 2), "bb");
  EXPECT_EQ(recorder.reads.size(), 2u);
  ASSERT_EQ(f.close(), DosError::ok);
  EXPECT_EQ(calls, 1) << "nothing changed since";
  EXPECT_EQ(read_file("C:\\H.BIN"), model);
}

TEST_F(Held, ALoadPastTheLimitFailsWhenTheHookRefusesTheWriteBack) {
  const std::string before = pattern(8 * kBlock);
  write_file("C:\\H.BIN", before);
  int calls = 0;
  FileStream f;
  open_held(f, with_hook([&] {
                  ++calls;
                  return false;
                },
                2 * kBlock));
  RecordingHost recorder(posix_host());
  HostCallsScope scope(recorder);
  write_at(f, 0, "one");
  write_at(f, 3 * kBlock, "two");
  EXPECT_FALSE(f.error());
  ASSERT_TRUE(f.seek(6 * kBlock));
  EXPECT_EQ(f.write("three"), 0u) << "its block would pass the limit";
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(f.error());
  EXPECT_EQ(f.last_error(), DosError::write_fault);
  EXPECT_EQ(read_at(f, 3 * kBlock, 3), "two") << "what is held stays held";
  EXPECT_TRUE(recorder.writes.empty());
  EXPECT_EQ(read_file("C:\\H.BIN"), before);
}

TEST_F(Held, AWriteBackGoesInFileOrderAdjacentBlocksInOnePwrite) {
  write_file("C:\\H.BIN", pattern(3 * kBlock));
  FileStream f;
  open_held(f);
  RecordingHost recorder(posix_host());
  HostCallsScope scope(recorder);
  // Growth past the end written back to front: blocks 7, 6, 5 and 4 entirely, then records
  // in blocks 2 and 1 and one across blocks 9 and 10.
  for (std::int64_t b = 7; b >= 4; --b) write_at(f, b * kBlock, std::string(kBlock, 'g'));
  write_at(f, 2 * kBlock + 200, "more");
  write_at(f, kBlock + 100, "record");
  write_at(f, 10 * kBlock - 3, "straddle");
  const std::vector<std::pair<std::int64_t, std::size_t>> loaded = {{2 * kBlock, 4096},
                                                                    {kBlock, 4096}};
  EXPECT_EQ(recorder.reads, loaded) << "only the partial writes inside the file read";
  ASSERT_TRUE(f.flush());
  const std::vector<std::pair<std::int64_t, std::size_t>> expected = {
      {kBlock + 100, kBlock + 104},  // blocks 1 and 2, from one change to the other
      {4 * kBlock, 4 * kBlock},      // four adjacent whole blocks, one pwrite
      {10 * kBlock - 3, 8},          // the end of block 9 and the start of block 10
  };
  EXPECT_EQ(recorder.writes, expected);
  std::string model = pattern(3 * kBlock);
  model.replace(kBlock + 100, 6, "record");
  model.replace(2 * kBlock + 200, 4, "more");
  model += std::string(kBlock, '\0') + std::string(4 * kBlock, 'g');
  model += std::string(2 * kBlock - 3, '\0') + "straddle";
  ASSERT_EQ(f.close(), DosError::ok);
  EXPECT_EQ(read_file("C:\\H.BIN"), model);
}

TEST_F(Held, ALongRunGoesOutInPiecesOfAtMostOneMebibyte) {
  write_file("C:\\H.BIN", "");
  FileStream f;
  open_held(f);
  RecordingHost recorder(posix_host());
  HostCallsScope scope(recorder);
  const std::string bytes = pattern((5 << 19) + 10);   // 2.5 MiB and a bit
  write_at(f, 0, bytes);
  ASSERT_EQ(f.close(), DosError::ok);
  const std::vector<std::pair<std::int64_t, std::size_t>> expected = {
      {0, 1 << 20}, {1 << 20, 1 << 20}, {2 << 20, (1 << 19) + 10}};
  EXPECT_EQ(recorder.writes, expected);
  EXPECT_TRUE(recorder.reads.empty());
  EXPECT_EQ(read_file("C:\\H.BIN"), bytes);
}

TEST_F(Held, WritesReadOnlyTheBlocksTheyDoNotCover) {
  write_file("C:\\H.BIN", pattern(2 * kBlock + 100));
  struct Case {
    const char* name;
    std::int64_t at;
    std::size_t n;
    bool reads;
  };
  const Case cases[] = {
      {"a whole block", kBlock, static_cast<std::size_t>(kBlock), false},
      {"part of a block", kBlock + 10, 10, true},
      {"the start of a block", 0, 10, true},
      {"past the end", 3 * kBlock + 5, 10, false},
      {"at the end, in the last block", 2 * kBlock + 100, 10, true},
      {"all of the last block's bytes", 2 * kBlock, 200, false},
  };
  for (const Case& c : cases) {
    FileStream f;
    open_held(f);
    RecordingHost recorder(posix_host());
    HostCallsScope scope(recorder);
    write_at(f, c.at, std::string(c.n, 'w'));
    EXPECT_EQ(!recorder.reads.empty(), c.reads) << c.name;
    EXPECT_EQ(read_at(f, c.at, c.n), std::string(c.n, 'w')) << c.name;
    // Leave the file as it was for the next case.
    (void)f.close();
    write_file("C:\\H.BIN", pattern(2 * kBlock + 100));
  }
}

TEST_F(Held, ReadingOnReadsAheadAJumpReadsOneBlock) {
  const std::string bytes = pattern(300 * 1024);
  write_file("C:\\H.BIN", bytes);
  FileStream f;
  open_held(f);
  RecordingHost recorder(posix_host());
  HostCallsScope scope(recorder);
  std::string all;
  char chunk[1000];
  while (std::size_t n = f.read(chunk, sizeof chunk)) all.append(chunk, n);
  EXPECT_EQ(all, bytes);
  ASSERT_GE(recorder.reads.size(), 5u);
  const std::size_t growing[] = {4096, 8192, 16384, 32768, 65536};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(recorder.reads[i].second, growing[i]) << i;
  EXPECT_LE(recorder.reads.size(), 10u);

  // Everything is held now: reading it again costs nothing.
  recorder.reads.clear();
  EXPECT_EQ(read_at(f, 123456, 100), bytes.substr(123456, 100));
  EXPECT_TRUE(recorder.reads.empty());
}

TEST_F(Held, AJumpReadsOneBlock) {
  write_file("C:\\H.BIN", pattern(300 * 1024));
  FileStream f;
  open_held(f);
  RecordingHost recorder(posix_host());
  HostCallsScope scope(recorder);
  EXPECT_EQ(read_at(f, 200000, 4).size(), 4u);
  EXPECT_EQ(read_at(f, 50000, 4).size(), 4u);
  EXPECT_EQ(read_at(f, 100000, 4).size(), 4u);
  const std::vector<std::pair<std::int64_t, std::size_t>> expected = {
      {200000 / kBlock * kBlock, 4096}, {50000 / kBlock * kBlock, 4096},
      {100000 / kBlock * kBlock, 4096}};
  EXPECT_EQ(recorder.reads, expected);
}

TEST_F(Held, AFailingPwriteIsReportedAndTheOtherRunsAreWritten) {
  const std::string before = pattern(20 * kBlock);
  write_file("C:\\H.BIN", before);
  FileStream f;
  open_held(f);
  write_at(f, 100, "one");
  write_at(f, 10 * kBlock + 100, "two");
  RecordingHost full(posix_host(), 1);
  HostCallsScope scope(full);
  EXPECT_FALSE(f.flush());
  EXPECT_TRUE(f.error());
  EXPECT_EQ(f.last_error(), DosError::disk_full);
  std::string model = before;
  model.replace(10 * kBlock + 100, 3, "two");
  EXPECT_EQ(read_file("C:\\H.BIN"), model) << "the second run is still written";
  // The block of the failed run is dropped: a read sees what the file holds.
  EXPECT_EQ(read_at(f, 100, 3), before.substr(100, 3));
  EXPECT_EQ(read_at(f, 10 * kBlock + 100, 3), "two");
  EXPECT_EQ(f.close(), DosError::ok) << "nothing left to write";
}

TEST_F(Held, AFailingPwriteAtCloseIsAWriteFault) {
  write_file("C:\\H.BIN", pattern(100));
  FileStream f;
  open_held(f);
  write_at(f, 50, "x");
  RecordingHost full(posix_host(), 1);
  HostCallsScope scope(full);
  EXPECT_EQ(f.close(), DosError::write_fault);
  EXPECT_EQ(read_file("C:\\H.BIN"), pattern(100));
}

// A host that moves part of a transfer, or is interrupted, is asked again for the rest: a read
// on through the file and a write-back of long runs of blocks, whose slots lie all over
// memory after a small limit dropped and took them again, still give every byte.
TEST_F(Held, ShortAndInterruptedTransfersAreContinued) {
  const std::string before = pattern(100 * kBlock + 123);
  write_file("C:\\H.BIN", before);
  std::string model = before;
  FileStream f;
  open_held(f, with_hook([] { return true; }, 40 * kBlock));
  test::ChoppingHost chopping(1000);
  HostCallsScope scope(chopping);
  // Jumps all over the file first, so that the slots are handed out and dropped in no order.
  for (std::int64_t b = 0; b < 100; ++b) {
    const std::int64_t at = (b * 37 % 100) * kBlock + 11;
    EXPECT_EQ(read_at(f, at, 3), before.substr(static_cast<std::size_t>(at), 3));
  }
  std::string all(model.size(), '\0');
  ASSERT_TRUE(f.seek(0));
  ASSERT_EQ(f.read(all.data(), all.size()), model.size());
  EXPECT_TRUE(all == model);
  // Long changes: runs of whole blocks, one across the file's end.
  const std::string change = pattern(30 * kBlock).substr(7);
  write_at(f, 3 * kBlock + 100, change);
  model.replace(3 * kBlock + 100, change.size(), change);
  write_at(f, 95 * kBlock, change);
  model.resize(95 * kBlock);
  model += change;
  ASSERT_EQ(f.close(), DosError::ok);
  EXPECT_GT(chopping.vectored_calls, 0) << "runs of blocks went out in calls of several buffers";
  EXPECT_TRUE(read_file("C:\\H.BIN") == model);
}

// Fails every read at an offset with EIO, of one buffer or of several, while `failing` is set;
// keeps the size of each refused read and counts the reads of several buffers.
class FailingReads : public ForwardingHostCalls {
 public:
  FailingReads() : ForwardingHostCalls(posix_host()) {}
  ssize_t pread(int fd, void* b, size_t n, off_t o) override {
    return failing ? fail(n) : ForwardingHostCalls::pread(fd, b, n, o);
  }
  ssize_t preadv(int fd, const struct iovec* v, int c, off_t o) override {
    ++vectored;
    std::size_t n = 0;
    for (int i = 0; i < c; ++i) n += v[i].iov_len;
    return failing ? fail(n) : ForwardingHostCalls::preadv(fd, v, c, o);
  }
  bool failing = false;
  int vectored = 0;
  std::vector<std::size_t> refused;

 private:
  ssize_t fail(std::size_t n) {
    refused.push_back(n);
    errno = EIO;
    return -1;
  }
};

// A read-ahead the host refuses fails the read and the stream and keeps none of its blocks:
// once the host reads again, the same bytes come from the file. Into fresh slots, which lie
// in a row (one buffer), and into slots taken again after a small limit dropped their blocks
// (a buffer each).
TEST_F(Held, ARefusedReadAheadFailsTheStreamAndKeepsNothing) {
  const std::string before = pattern(64 * kBlock);
  for (bool taken_again : {false, true}) {
    write_file("C:\\H.BIN", before);
    FileStream f;
    open_held(f, with_hook({}, 16 * kBlock));
    FailingReads reads;
    HostCallsScope scope(reads);
    if (taken_again) {
      // 16 jumps fill the limit; the 17th drops all but a few, freeing their slots.
      for (std::int64_t b = 0; b < 17; ++b) {
        EXPECT_EQ(read_at(f, (20 + 2 * b) * kBlock, 1), before.substr((20 + 2 * b) * kBlock, 1));
      }
    }
    EXPECT_EQ(read_at(f, 0, kBlock), before.substr(0, kBlock));   // the first block alone
    EXPECT_EQ(reads.vectored, 0);
    reads.failing = true;
    char piece[100];
    EXPECT_EQ(f.read(piece, sizeof piece), 0u) << "on into the next blocks: a refused read-ahead";
    EXPECT_EQ(reads.refused, std::vector<std::size_t>{2 * kBlock}) << taken_again;
    EXPECT_EQ(reads.vectored, taken_again ? 1 : 0);
    EXPECT_TRUE(f.error());
    EXPECT_EQ(f.last_error(), DosError::general_failure);
    reads.failing = false;
    EXPECT_EQ(read_at(f, kBlock, 5 * kBlock), before.substr(kBlock, 5 * kBlock)) << taken_again;
    ASSERT_EQ(f.close(), DosError::ok);
  }
}

TEST_F(Held, OnlyBinaryStreamsThatAreNotAppendStreamsHold) {
  write_file("C:\\H.BIN", "abc");
  struct Case {
    OpenMode mode;
    Translation translation;
    bool holds;
  };
  const Case cases[] = {
      {OpenMode::update, Translation::binary, true},
      {OpenMode::read, Translation::binary, true},
      {OpenMode::update, Translation::text, false},
      {OpenMode::append, Translation::binary, false},
  };
  for (const Case& c : cases) {
    FileStream f;
    ASSERT_EQ(f.open("C:\\H.BIN", c.mode, Share::deny_read_write, c.translation), DosError::ok);
    EXPECT_EQ(f.hold_changes({}), c.holds) << static_cast<int>(c.mode);
    EXPECT_FALSE(f.error());
  }
  FileStream closed;
  EXPECT_FALSE(closed.hold_changes({}));

  // A text stream that refused goes on as before: its writes are translated and buffered.
  FileStream text;
  ASSERT_EQ(text.open("C:\\H.BIN", OpenMode::update, Share::deny_read_write, Translation::text),
            DosError::ok);
  ASSERT_FALSE(text.hold_changes({}));
  EXPECT_EQ(text.write("x\n"), 2u);
  ASSERT_EQ(text.close(), DosError::ok);
  EXPECT_EQ(read_file("C:\\H.BIN"), "x\r\n");
}

TEST_F(Held, SwitchingWritesBufferedChangesBackFirst) {
  write_file("C:\\H.BIN", "0123456789");
  FileStream f;
  ASSERT_EQ(f.open("C:\\H.BIN", OpenMode::update, Share::deny_read_write), DosError::ok);
  ASSERT_TRUE(f.seek(3));
  ASSERT_EQ(f.write("abc"), 3u);
  int calls = 0;
  ASSERT_TRUE(f.hold_changes(with_hook([&] { return ++calls > 0; })));
  EXPECT_EQ(read_file("C:\\H.BIN"), "012abc6789");
  EXPECT_EQ(f.tell(), 6) << "the position is kept";
  EXPECT_EQ(f.getc(), '6');
  ASSERT_EQ(f.write("X"), 1u);
  EXPECT_EQ(read_file("C:\\H.BIN"), "012abc6789");
  // A second call replaces the policy and keeps what is held.
  int second = 0;
  ASSERT_TRUE(f.hold_changes(with_hook([&] { return ++second > 0; })));
  ASSERT_EQ(f.close(), DosError::ok);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(read_file("C:\\H.BIN"), "012abc6X89");
}

// Blocks past 4 GiB are found through the index's second level; they work like any other.
TEST_F(Held, BlocksFarPastTheStartWork) {
  write_file("C:\\H.BIN", "start");
  FileStream f;
  open_held(f);
  const std::int64_t far = (std::int64_t{5} << 30) + 4000;   // across a block boundary
  write_at(f, far, "far away");
  write_at(f, 2, "A");
  EXPECT_EQ(f.size(), far + 8);
  EXPECT_EQ(read_at(f, far - 2, 12), std::string(2, '\0') + "far away");
  EXPECT_EQ(read_at(f, 0, 5), "stArt");
  EXPECT_EQ(read_at(f, (std::int64_t{3} << 30), 4), std::string(4, '\0')) << "the gap";
  ASSERT_TRUE(f.flush());
  EXPECT_EQ(read_at(f, far, 8), "far away");
  ASSERT_EQ(f.close(), DosError::ok);
  struct stat st;
  ASSERT_EQ(::stat(host_path("C:\\H.BIN").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, far + 8);
}

// Thousands of random reads and writes (small and large, inside the file, across its end and
// past it after a gap) against a model of the file in memory; with the default limit and with
// one small enough to force many write-backs along the way.
TEST_F(Held, RandomTransfersMatchAModel) {
  const std::size_t limits[] = {std::size_t{64} << 20, 6 * 4096};
  for (std::size_t limit : limits) {
    std::string model = pattern(150000);
    write_file("C:\\H.BIN", model);
    int write_backs = 0;
    FileStream f;
    open_held(f, with_hook([&] { return ++write_backs > 0; }, limit));
    unsigned seed = 2024;
    auto next = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 8) & 0xFFFFFF;
    };
    for (int step = 0; step < 20000; ++step) {
      const unsigned kind = next() % 100;
      std::size_t size = kind < 45 ? 1 + next() % 5 : 4 + next() % 497;
      if (kind == 99) size = 20000 + next() % 20000;
      // Mostly inside the file, sometimes just past its end or well past it.
      std::size_t at = next() % (model.size() + 16);
      if (kind % 37 == 0) at = model.size() + next() % 9000;
      ASSERT_TRUE(f.seek(static_cast<std::int64_t>(at)));
      if (next() % 2) {
        std::string bytes(size, '\0');
        for (char& c : bytes) c = static_cast<char>(next());
        ASSERT_EQ(f.write(bytes), size) << "step " << step;
        if (at + size > model.size()) model.resize(at + size, '\0');
        model.replace(at, size, bytes);
        ASSERT_EQ(f.tell(), static_cast<std::int64_t>(at + size));
      } else {
        std::string got(size, '\0');
        const std::size_t n = f.read(got.data(), size);
        const std::size_t want = at >= model.size() ? 0 : std::min(size, model.size() - at);
        ASSERT_EQ(n, want) << "limit " << limit << " step " << step;
        ASSERT_EQ(got.substr(0, n), model.substr(std::min(at, model.size()), want))
            << "limit " << limit << " step " << step;
        ASSERT_EQ(f.tell(), static_cast<std::int64_t>(at + n));
      }
      if (step % 5000 == 4999) {
        ASSERT_EQ(f.size(), static_cast<std::int64_t>(model.size()));
      }
    }
    EXPECT_EQ(f.size(), static_cast<std::int64_t>(model.size()));
    ASSERT_EQ(f.close(), DosError::ok);
    EXPECT_EQ(read_file("C:\\H.BIN"), model) << "limit " << limit;
    if (limit < 100000) {
      EXPECT_GT(write_backs, 10) << "the small limit forced write-backs";
    } else {
      EXPECT_EQ(write_backs, 1) << "only the close wrote back";
    }
  }
}

}  // namespace
}  // namespace vx
