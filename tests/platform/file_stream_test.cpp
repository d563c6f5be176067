#include "platform/file_stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/host_calls.h"
#include "tests/support/temp_drive.h"

namespace vx {
namespace {

std::string read_all(FileStream& stream) {
  std::string out;
  char chunk[7];   // an odd size, so reads straddle the translation's look-ahead
  while (std::size_t n = stream.read(chunk, sizeof chunk)) out.append(chunk, n);
  return out;
}

class Stream : public test::TempDrive {};

// The behaviour both buffering backends share: every test here runs once over the default
// windows and once with the stream switched to held mode right after it is opened.
enum class Backend { windows, held };

class EveryBackend : public test::TempDrive, public ::testing::WithParamInterface<Backend> {
 protected:
  // Opens as FileStream::open does and, for the held backend, switches a binary stream that
  // is not an append stream to held mode (which must work).
  DosError open(FileStream& stream, std::string_view path, OpenMode mode, Share share,
                Translation translation = Translation::binary) {
    DosError result = stream.open(path, mode, share, translation);
    if (result == DosError::ok && GetParam() == Backend::held) {
      const bool holdable = translation == Translation::binary && mode != OpenMode::append;
      EXPECT_EQ(stream.hold_changes({}), holdable) << path;
    }
    return result;
  }
};

INSTANTIATE_TEST_SUITE_P(, EveryBackend, ::testing::Values(Backend::windows, Backend::held),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                           return info.param == Backend::held ? "Held" : "Windows";
                         });

TEST_F(Stream, TextWritesTurnLineFeedsIntoCrLf) {
  struct Case {
    std::string written;
    std::string on_disk;
  };
  const Case cases[] = {
      {"[Section]\n", "[Section]\r\n"},
      {"a\r\n", "a\r\r\n"},
      {"\n\n", "\r\n\r\n"},
      {"no line end", "no line end"},
      {"x=1\ny=2\n", "x=1\r\ny=2\r\n"},
      {std::string("nul\0byte\n", 9), std::string("nul\0byte\r\n", 10)},
  };
  for (const Case& c : cases) {
    FileStream out;
    ASSERT_EQ(out.open("C:\\T.TXT", OpenMode::create, Share::deny_read_write, Translation::text),
              DosError::ok);
    EXPECT_EQ(out.write(c.written), c.written.size());
    EXPECT_EQ(out.close(), DosError::ok);
    EXPECT_EQ(read_file("C:\\T.TXT"), c.on_disk) << c.written;
  }
}

// Long texts, translated a buffer at a time: line feeds on and around every place where a
// buffer of the translation may end, lines longer than a buffer, a text of line feeds only;
// written in one piece and in pieces of odd sizes, in a new file and appended to an old one.
TEST_F(Stream, LongTextsAreTranslatedWhereverTheLinesEnd) {
  auto lines = [](std::size_t size, std::size_t every) {
    std::string text(size, 'a');
    for (std::size_t i = 0; i < size; ++i) {
      text[i] = every != 0 && i % every == every - 1 ? '\n' : static_cast<char>('a' + i % 23);
    }
    return text;
  };
  auto translated = [](const std::string& text) {
    std::string disk;
    for (char c : text) disk += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return disk;
  };
  struct Case {
    const char* name;
    std::string text;
  };
  std::vector<Case> cases = {
      {"short lines", lines(20000, 37)},
      {"a line feed every other byte", lines(9000, 2)},
      {"line feeds only", std::string(9000, '\n')},
      {"one long line", lines(50000, 0)},
      {"long lines", lines(30000, 6000)},
  };
  for (std::size_t end = 4090; end < 4100; ++end) {
    std::string text = lines(12000, 0);
    text[end] = '\n';
    text[end - 2] = '\n';
    cases.push_back({"line feeds near a buffer's end", text});
  }
  for (const Case& c : cases) {
    for (std::size_t piece : {c.text.size(), std::size_t{1000}, std::size_t{4097}}) {
      for (bool append : {false, true}) {
        write_file("C:\\T.TXT", "old\r\n");
        FileStream out;
        ASSERT_EQ(out.open("C:\\T.TXT", append ? OpenMode::append : OpenMode::create,
                           Share::deny_read_write, Translation::text),
                  DosError::ok);
        for (std::size_t at = 0; at < c.text.size(); at += piece) {
          const std::string part = c.text.substr(at, piece);
          ASSERT_EQ(out.write(part), part.size()) << c.name;
        }
        ASSERT_EQ(out.close(), DosError::ok);
        EXPECT_TRUE(read_file("C:\\T.TXT") == (append ? "old\r\n" : "") + translated(c.text))
            << c.name << ", pieces of " << piece << (append ? ", appended" : "");
      }
    }
  }
}

TEST_F(Stream, TextReadsTurnCrLfIntoLineFeedAndStopAtCtrlZ) {
  struct Case {
    std::string on_disk;
    std::string read;
  };
  const Case cases[] = {
      {"a\r\nb\r\n", "a\nb\n"},
      {"a\r\r\n", "a\r\n"},
      {"lone\rcr", "lone\rcr"},
      {"ends in cr\r", "ends in cr\r"},
      {"bare\nlf", "bare\nlf"},
      {"echo off\r\n\x1A", "echo off\n"},
      {"before\x1A" "after\r\n", "before"},
      {"\x1A", ""},
      {"", ""},
      // \r exactly at the end of the first 7-byte chunk, \n at the start of the next
      {"123456\r\n7", "123456\n7"},
  };
  for (const Case& c : cases) {
    write_file("C:\\T.TXT", c.on_disk);
    FileStream in;
    ASSERT_EQ(in.open("C:\\T.TXT", OpenMode::read, Share::deny_write, Translation::text),
              DosError::ok);
    EXPECT_EQ(read_all(in), c.read) << c.on_disk;
    EXPECT_TRUE(in.eof());
    EXPECT_EQ(in.getc(), -1) << "Ctrl-Z or the end stays the end";
  }
}

TEST_P(EveryBackend, BinaryStreamsPassBytesUnchanged) {
  std::string bytes("a\r\nb\x1A\nc\0", 9);
  FileStream out;
  ASSERT_EQ(open(out, "C:\\B.BIN", OpenMode::create, Share::deny_read_write), DosError::ok);
  EXPECT_EQ(out.write(bytes), bytes.size());
  ASSERT_EQ(out.close(), DosError::ok);
  EXPECT_EQ(read_file("C:\\B.BIN"), bytes);
  FileStream in;
  ASSERT_EQ(open(in, "C:\\b.bin", OpenMode::read, Share::deny_write), DosError::ok);
  EXPECT_EQ(read_all(in), bytes);
}

TEST_F(Stream, LineReadsAreLikeFgets) {
  write_file("C:\\LINES.TXT", "first\r\nsecond line\r\n\r\nlast");
  FileStream in;
  ASSERT_EQ(in.open("C:\\LINES.TXT", OpenMode::read, Share::deny_write, Translation::text),
            DosError::ok);
  const char* expected[] = {"first\n", "second", " line\n", "\n", "last"};
  std::string line;
  for (const char* want : expected) {
    ASSERT_TRUE(in.gets(line, 6)) << want;
    EXPECT_EQ(line, want);
  }
  EXPECT_FALSE(in.gets(line, 6));
  EXPECT_EQ(line, "");
  EXPECT_TRUE(in.eof());
  ASSERT_TRUE(in.seek(0));
  EXPECT_FALSE(in.gets(line, 0));
}

TEST_P(EveryBackend, GetcAndGetsOnABinaryStreamSeeWhatWasWritten) {
  write_file("C:\\G.BIN", "one\r\ntwo\nthree");
  FileStream f;
  ASSERT_EQ(open(f, "C:\\G.BIN", OpenMode::update, Share::deny_read_write), DosError::ok);
  ASSERT_TRUE(f.seek(5));
  EXPECT_EQ(f.write("TWO", 3), 3u);
  ASSERT_TRUE(f.seek(0));
  std::string line;
  ASSERT_TRUE(f.gets(line, 80));
  EXPECT_EQ(line, "one\r\n") << "a binary stream keeps the carriage return";
  EXPECT_EQ(f.getc(), 'T');
  ASSERT_TRUE(f.gets(line, 80));
  EXPECT_EQ(line, "WO\n");
  ASSERT_TRUE(f.gets(line, 3));
  EXPECT_EQ(line, "thr");
  ASSERT_TRUE(f.gets(line, 80));
  EXPECT_EQ(line, "ee");
  EXPECT_EQ(f.getc(), -1);
  EXPECT_TRUE(f.eof());
  ASSERT_EQ(f.close(), DosError::ok);
  EXPECT_EQ(read_file("C:\\G.BIN"), "one\r\nTWO\nthree");
}

TEST_P(EveryBackend, SeekTellAndSize) {
  write_file("C:\\S.BIN", "0123456789");
  FileStream f;
  ASSERT_EQ(open(f, "C:\\S.BIN", OpenMode::update, Share::deny_read_write), DosError::ok);
  EXPECT_EQ(f.size(), 10);
  EXPECT_EQ(f.tell(), 0);
  ASSERT_TRUE(f.seek(-3, Whence::end));
  EXPECT_EQ(f.tell(), 7);
  EXPECT_EQ(f.getc(), '7');
  ASSERT_TRUE(f.seek(-5, Whence::current));
  EXPECT_EQ(f.getc(), '3');
  EXPECT_FALSE(f.seek(-1, Whence::set));
  EXPECT_EQ(f.tell(), 4);
  // Past the end: a read finds the end, a write leaves a gap of zeros.
  ASSERT_TRUE(f.seek(12));
  EXPECT_EQ(f.getc(), -1);
  EXPECT_TRUE(f.eof());
  EXPECT_EQ(f.write("!"), 1u);
  EXPECT_EQ(f.size(), 13);
  ASSERT_EQ(f.close(), DosError::ok);
  EXPECT_EQ(read_file("C:\\S.BIN"), std::string("0123456789\0\0!", 13));
}

TEST_P(EveryBackend, UpdateModeMixesReadsAndWrites) {
  write_file("C:\\U.BIN", "aaaaaaaaaa");
  FileStream f;
  ASSERT_EQ(open(f, "C:\\U.BIN", OpenMode::update, Share::deny_read_write), DosError::ok);
  EXPECT_EQ(f.getc(), 'a');
  EXPECT_EQ(f.write("XY"), 2u);        // at 1..2, right after a read
  EXPECT_EQ(f.getc(), 'a');            // at 3, right after a write
  ASSERT_TRUE(f.seek(1));
  EXPECT_EQ(f.getc(), 'X');            // the buffered write is seen before any flush
  ASSERT_TRUE(f.seek(9));
  EXPECT_EQ(f.write("ZZ"), 2u);        // grows the file
  EXPECT_EQ(f.size(), 11);
  ASSERT_TRUE(f.seek(0));
  char all[11];
  ASSERT_EQ(f.read(all, sizeof all), sizeof all);
  EXPECT_EQ(std::string(all, sizeof all), "aXYaaaaaaZZ");
  ASSERT_EQ(f.close(), DosError::ok);
  EXPECT_EQ(read_file("C:\\U.BIN"), "aXYaaaaaaZZ");
}

// Small reads and writes with a seek before each, across several buffer windows and with
// transfers larger than a window, checked against a model held in memory.
TEST_P(EveryBackend, ScatteredSmallTransfersMatchAModel) {
  std::string model(100000, '\0');
  for (std::size_t i = 0; i < model.size(); ++i) model[i] = static_cast<char>(i * 7);
  write_file("C:\\M.BIN", model);
  FileStream f;
  ASSERT_EQ(open(f, "C:\\M.BIN", OpenMode::update, Share::deny_read_write), DosError::ok);
  unsigned seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFFFF;
  };
  for (int step = 0; step < 20000; ++step) {
    std::size_t size = step % 997 == 0 ? 40000 : (next() % 2 ? 1 : 4);
    std::size_t at = next() % (model.size() + 8);
    ASSERT_TRUE(f.seek(static_cast<std::int64_t>(at)));
    if (next() % 2) {
      std::string bytes(size, '\0');
      for (char& c : bytes) c = static_cast<char>(next());
      ASSERT_EQ(f.write(bytes), size);
      if (at + size > model.size()) model.resize(at + size, '\0');
      model.replace(at, size, bytes);
      ASSERT_EQ(f.tell(), static_cast<std::int64_t>(at + size));
    } else {
      std::string got(size, '\0');
      std::size_t n = f.read(got.data(), size);
      std::size_t want = at >= model.size() ? 0 : std::min(size, model.size() - at);
      ASSERT_EQ(n, want) << "step " << step;
      ASSERT_EQ(got.substr(0, n), want == 0 ? std::string() : model.substr(at, want))
          << "step " << step;
      ASSERT_EQ(f.tell(), static_cast<std::int64_t>(at + n));
    }
  }
  EXPECT_EQ(f.size(), static_cast<std::int64_t>(model.size()));
  ASSERT_EQ(f.close(), DosError::ok);
  EXPECT_EQ(read_file("C:\\M.BIN"), model);
}

// Records the size of every read the stream asks of the host.
class ReadRecorder : public ForwardingHostCalls {
 public:
  using ForwardingHostCalls::ForwardingHostCalls;
  ssize_t pread(int fd, void* b, size_t n, off_t o) override {
    asked.push_back(n);
    return ForwardingHostCalls::pread(fd, b, n, o);
  }
  std::vector<std::size_t> asked;
};

// A record fetched by its offset costs the blocks it touches, not a whole buffer; reading on
// from there, and reading a file from its start, fill the whole buffer.
TEST_F(Stream, AJumpReadsTheBlocksItTouchesAndReadingOnFillsTheBuffer) {
  std::string bytes(200000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13 + 5);
  write_file("C:\\BIG.BIN", bytes);
  FileStream f;
  ASSERT_EQ(f.open("C:\\BIG.BIN", OpenMode::update, Share::deny_read_write), DosError::ok);
  ReadRecorder recorder(posix_host());
  HostCallsScope scope(recorder);
  char got[600];
  struct Step {
    std::int64_t at;
    std::size_t n;
    std::size_t asked;   // the read the host sees; 0 for none
  };
  const Step steps[] = {
      {50000, 8, 4096},           // 50000 lies in the block at 49152
      {50010, 500, 0},            // still in it
      {53200, 100, 16384},        // on past the window's end: a whole buffer from 53248
      {60000, 16, 0},             // in that buffer
      {100, 600, 4096},           // a jump back to the start
      {8190, 4, 8192},            // a jump across a block boundary: both blocks
  };
  for (const Step& step : steps) {
    recorder.asked.clear();
    ASSERT_TRUE(f.seek(step.at));
    ASSERT_EQ(f.read(got, step.n), step.n) << step.at;
    EXPECT_EQ(std::string(got, step.n), bytes.substr(static_cast<std::size_t>(step.at), step.n))
        << step.at;
    if (step.asked == 0) {
      EXPECT_TRUE(recorder.asked.empty()) << step.at;
    } else {
      ASSERT_FALSE(recorder.asked.empty()) << step.at;
      EXPECT_EQ(recorder.asked.front(), step.asked) << step.at;
    }
  }
  // A write into a block fetched by a jump lands where it belongs.
  ASSERT_TRUE(f.seek(150000));
  ASSERT_EQ(f.write("patch", 5), 5u);
  bytes.replace(150000, 5, "patch");
  ASSERT_EQ(f.close(), DosError::ok);
  EXPECT_EQ(read_file("C:\\BIG.BIN"), bytes);
}

TEST_P(EveryBackend, OpenModes) {
  write_file("C:\\E.TXT", "existing");
  FileStream f;
  EXPECT_EQ(open(f, "C:\\MISSING.TXT", OpenMode::read, Share::deny_none),
            DosError::file_not_found);
  EXPECT_EQ(open(f, "C:\\MISSING.TXT", OpenMode::update, Share::deny_none),
            DosError::file_not_found);
  EXPECT_EQ(open(f, "C:\\NODIR\\X.TXT", OpenMode::create, Share::deny_none),
            DosError::path_not_found);
  EXPECT_EQ(open(f, "C:\\E.TXT", OpenMode::create_new, Share::deny_none), DosError::file_exists);
  EXPECT_EQ(open(f, "Q:\\E.TXT", OpenMode::read, Share::deny_none), DosError::invalid_drive);
  EXPECT_FALSE(f.is_open());

  ASSERT_EQ(open(f, "C:\\e.txt", OpenMode::update, Share::deny_none), DosError::ok);
  EXPECT_EQ(f.write("NEW"), 3u);
  ASSERT_EQ(f.close(), DosError::ok);
  EXPECT_EQ(read_file("C:\\E.TXT"), "NEWsting") << "update keeps the tail";

  ASSERT_EQ(open(f, "C:\\E.TXT", OpenMode::append, Share::deny_write), DosError::ok);
  EXPECT_EQ(f.write("+1"), 2u);
  ASSERT_TRUE(f.seek(0));
  EXPECT_EQ(f.write("+2"), 2u);
  char c;
  EXPECT_EQ(f.read(&c, 1), 0u) << "append is write-only";
  EXPECT_TRUE(f.error());
  ASSERT_EQ(f.close(), DosError::ok);
  EXPECT_EQ(read_file("C:\\E.TXT"), "NEWsting+1+2");

  ASSERT_EQ(open(f, "C:\\E.TXT", OpenMode::create, Share::deny_none), DosError::ok);
  EXPECT_EQ(f.size(), 0);
  ASSERT_EQ(f.close(), DosError::ok);
  EXPECT_EQ(read_file("C:\\E.TXT"), "");

  ASSERT_EQ(open(f, "C:\\Brand.New", OpenMode::create_new, Share::deny_none), DosError::ok);
  ASSERT_EQ(f.close(), DosError::ok);
  EXPECT_TRUE(exists("C:\\Brand.New"));

  ASSERT_EQ(open(f, "C:\\E.TXT", OpenMode::read, Share::deny_none), DosError::ok);
  EXPECT_EQ(f.write("x"), 0u) << "read is read-only";
  EXPECT_TRUE(f.error());
}

TEST_F(Stream, ReadOnlyFilesOpenOnlyForReading) {
  write_file("C:\\RO.TXT", "keep");
  ASSERT_EQ(chmod(host_path("C:\\RO.TXT").c_str(), 0444), 0);
  const OpenMode writing[] = {OpenMode::update, OpenMode::create, OpenMode::append};
  for (OpenMode mode : writing) {
    FileStream f;
    EXPECT_EQ(f.open("C:\\RO.TXT", mode, Share::deny_none), DosError::access_denied)
        << static_cast<int>(mode);
  }
  EXPECT_EQ(read_file("C:\\RO.TXT"), "keep");
  FileStream f;
  EXPECT_EQ(f.open("C:\\RO.TXT", OpenMode::read, Share::deny_write), DosError::ok);
}

TEST_F(Stream, OnlyRegularFilesOpen) {
  make_dir("C:\\DIR");
  ASSERT_EQ(mkfifo(host_path("C:\\PIPE").c_str(), 0666), 0);
  const char* paths[] = {"C:\\DIR", "C:\\PIPE", "C:\\"};
  const OpenMode modes[] = {OpenMode::read, OpenMode::update, OpenMode::create,
                            OpenMode::append};
  for (const char* path : paths) {
    for (OpenMode mode : modes) {
      FileStream f;   // a FIFO without a writer would block an ordinary open forever
      EXPECT_EQ(f.open(path, mode, Share::deny_none), DosError::access_denied)
          << path << " mode " << static_cast<int>(mode);
    }
  }
  DriveMap map = drive_map();
  map.map('V', "/dev");
  use_drive_map(map);
  FileStream f;
  EXPECT_EQ(f.open("V:\\NULL", OpenMode::read, Share::deny_none), DosError::access_denied);
}

// Hides the FIFO from the stat before the open, as when a FIFO takes the name's place
// between the two: the open must still not block, and what it opened is refused.
class FifoAppearsHost : public ForwardingHostCalls {
 public:
  using ForwardingHostCalls::ForwardingHostCalls;
  int stat(const char* path, struct stat* st) override {
    if (std::string_view(path).ends_with("/PIPE")) {
      errno = ENOENT;
      return -1;
    }
    return ForwardingHostCalls::stat(path, st);
  }
};

TEST_F(Stream, AFifoThatAppearsAfterTheCheckIsRefusedWithoutBlocking) {
  ASSERT_EQ(mkfifo(host_path("C:\\PIPE").c_str(), 0666), 0);
  FifoAppearsHost racing(posix_host());
  HostCallsScope scope(racing);
  const OpenMode modes[] = {OpenMode::read, OpenMode::update, OpenMode::append};
  for (OpenMode mode : modes) {
    FileStream f;
    EXPECT_EQ(f.open("C:\\PIPE", mode, Share::deny_none), DosError::access_denied)
        << static_cast<int>(mode);
    EXPECT_FALSE(f.is_open());
  }
}

TEST_F(Stream, PrintfFormatsIntoTheStream) {
  FileStream f;
  ASSERT_EQ(f.open("C:\\P.TXT", OpenMode::create, Share::deny_read_write, Translation::text),
            DosError::ok);
  EXPECT_EQ(f.printf("%s=%d\n", "PercentEXE", 80), 14);
  std::string long_value(1000, 'v');
  EXPECT_EQ(f.printf("%s\n", long_value.c_str()), 1001);
  ASSERT_EQ(f.close(), DosError::ok);
  EXPECT_EQ(read_file("C:\\P.TXT"), "PercentEXE=80\r\n" + long_value + "\r\n");
}

TEST_P(EveryBackend, MovedStreamKeepsTheFile) {
  FileStream a;
  ASSERT_EQ(open(a, "C:\\MV.TXT", OpenMode::create, Share::deny_read_write), DosError::ok);
  EXPECT_EQ(a.write("moved"), 5u);
  FileStream b = std::move(a);
  EXPECT_TRUE(b.is_open());
  EXPECT_EQ(b.write("!"), 1u);
  EXPECT_EQ(b.close(), DosError::ok);
  EXPECT_EQ(b.close(), DosError::invalid_handle);
  EXPECT_EQ(read_file("C:\\MV.TXT"), "moved!");
}

// Fails the Nth write at an offset (pwrite or pwritev) with ENOSPC, the way a full disk does.
class FailingHost : public ForwardingHostCalls {
 public:
  FailingHost(HostCalls& inner, int fail_at) : ForwardingHostCalls(inner), fail_at_(fail_at) {}
  ssize_t pwrite(int fd, const void* b, size_t n, off_t o) override {
    if (++count_ == fail_at_) {
      errno = ENOSPC;
      return -1;
    }
    return ForwardingHostCalls::pwrite(fd, b, n, o);
  }
  ssize_t pwritev(int fd, const struct iovec* v, int c, off_t o) override {
    if (++count_ == fail_at_) {
      errno = ENOSPC;
      return -1;
    }
    return ForwardingHostCalls::pwritev(fd, v, c, o);
  }

 private:
  int fail_at_;
  int count_ = 0;
};

TEST_F(Stream, AFullDiskIsReported) {
  FileStream f;
  ASSERT_EQ(f.open("C:\\FULL.BIN", OpenMode::create, Share::deny_read_write), DosError::ok);
  FailingHost full(posix_host(), 1);
  HostCallsScope scope(full);
  EXPECT_EQ(f.write("buffered"), 8u);
  EXPECT_FALSE(f.error());
  EXPECT_FALSE(f.flush());
  EXPECT_TRUE(f.error());
  EXPECT_EQ(f.last_error(), DosError::disk_full);
  std::string big(100000, 'b');   // larger than the buffer: written through at once
  FailingHost full_again(posix_host(), 1);
  HostCallsScope again(full_again);
  EXPECT_EQ(f.write(big), 0u);
  EXPECT_EQ(f.last_error(), DosError::disk_full);
}

TEST_P(EveryBackend, AFailedFlushAtCloseIsAWriteFault) {
  FailingHost full(posix_host(), 1);
  FileStream f;
  ASSERT_EQ(open(f, "C:\\FULL.BIN", OpenMode::create, Share::deny_read_write), DosError::ok);
  HostCallsScope scope(full);
  EXPECT_EQ(f.write("data"), 4u);
  EXPECT_EQ(f.close(), DosError::write_fault);
}

TEST_F(Stream, RefusedCreateLeavesTheHeldFileAlone) {
  write_file("C:\\HELD.DAT", "precious");
  FileStream holder;
  ASSERT_EQ(holder.open("C:\\HELD.DAT", OpenMode::read, Share::deny_write), DosError::ok);
  FileStream f;
  EXPECT_EQ(f.open("C:\\HELD.DAT", OpenMode::create, Share::deny_none),
            DosError::sharing_violation);
  EXPECT_EQ(read_file("C:\\HELD.DAT"), "precious");
}

}  // namespace
}  // namespace vx
