// open_shared, file_size and file_crc32: sharing, creation, retries and their pauses, the
// block edges of the CRC, files that shrink, files held by another process.

#include "checker/scan/shared_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "checker/profile.h"
#include "platform/host_calls.h"
#include "tests/checker/scan/scan_files.h"
#include "tests/checker/scan/zip_walk.h"
#include "tests/support/zip_builder.h"

namespace vx::test {
namespace {

// Records every pause instead of sleeping, so that retries are counted, not timed.
class CountingSleeps : public ForwardingHostCalls {
 public:
  // Host calls other than the pause still go to the real POSIX host, so the tests open, lock and
  // read real files.
  CountingSleeps() : ForwardingHostCalls(posix_host()) {}
  int nanosleep(const struct timespec* request, struct timespec* remain) override {
    // Seconds and nanoseconds are folded into whole milliseconds: a request of 1 s and 250000000
    // ns is recorded as 1250.
    pauses_ms.push_back(request->tv_sec * 1000 + request->tv_nsec / 1000000);
    // Nothing is left to sleep, so a caller that repeats the call with the remaining time stops
    // after one round.
    if (remain != nullptr) *remain = {};
    return 0;
  }
  std::vector<long> pauses_ms;
};

// The same length and seed give the same bytes on each run, because mt19937 is fully specified; a
// byte is the low 8 bits of one draw.
std::string random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}

class SharedFileTest : public ScanTest {
 protected:
  // Must stay declared before scope_, which is built from it and, as the later member, is
  // destroyed first.
  CountingSleeps sleeps_;
  HostCallsScope scope_{sleeps_};
  // The pauses that `tries` failed attempts cost in this build.
  std::vector<long> pauses_for(int tries) const {
    // No pause follows the last attempt, so 7 tries cost 6 pauses. The test for fewer than 2 tries
    // also keeps tries - 1 from going negative and becoming a huge vector length in the cast.
    if (kProfile.retry_pause_ms == 0 || tries < 2) return {};
    return std::vector<long>(static_cast<std::size_t>(tries - 1), kProfile.retry_pause_ms);
  }
};

// A missing file is not worth waiting for: even with 1000 tries allowed, not one pause is
// recorded, and reading does not create the file.
TEST_F(SharedFileTest, ReadOfMissingFileFailsAtOnce) {
  FileStream s = open_shared(dos("MISSING.DAT"), 'r', 1000);
  EXPECT_FALSE(s.is_open());
  EXPECT_TRUE(sleeps_.pauses_ms.empty());
  EXPECT_FALSE(exists(dos("MISSING.DAT")));
}

TEST_F(SharedFileTest, ReadLetsOthersReadButNotWrite) {
  write("DATA.TXT", "0123456789");
  // Upper and lower case of the mode letter must behave alike.
  for (char mode : {'r', 'R'}) {
    FileStream s = open_shared(dos("DATA.TXT"), mode, 1);
    ASSERT_TRUE(s.is_open()) << mode;
    char buffer[10];
    EXPECT_EQ(s.read(buffer, 10), 10u);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    EXPECT_EQ(s.write("x", 1), 0u) << "opened for reading only";
    FileStream second = open_shared(dos("DATA.TXT"), 'r', 1);
    EXPECT_TRUE(second.is_open()) << "a second reader is allowed";
    // The writer itself denies nothing, so the violation can only come from the sharing mode that
    // open_shared chose for its readers.
    FileStream writer;
    EXPECT_EQ(writer.open(dos("DATA.TXT"), OpenMode::update, Share::deny_none),
              DosError::sharing_violation);
  }
}

TEST_F(SharedFileTest, UpdateCreatesAMissingFileEmpty) {
  FileStream s = open_shared(dos("NEW.RES"), 'w', 10);
  ASSERT_TRUE(s.is_open());
  EXPECT_EQ(s.size(), 0);
  EXPECT_TRUE(sleeps_.pauses_ms.empty());
  // This reader asks for the least it can, read access with no denial, and is still refused; that
  // shows that 'w' shuts out readers as well as writers.
  FileStream other;
  EXPECT_EQ(other.open(dos("NEW.RES"), OpenMode::read, Share::deny_none),
            DosError::sharing_violation)
      << "held exclusively";
}

// Update mode neither truncates nor appends: three bytes written at the start replace "012" and
// leave "3456789" behind them.
TEST_F(SharedFileTest, UpdateKeepsTheOldContent) {
  write("OLD.RES", "0123456789");
  {
    FileStream s = open_shared(dos("OLD.RES"), 'W', 10);
    ASSERT_TRUE(s.is_open());
    EXPECT_EQ(s.write("abc", 3), 3u);
    EXPECT_EQ(s.close(), DosError::ok);
  }
  EXPECT_EQ(read("OLD.RES"), "abc3456789");
}

// Whether an open succeeds depends on both the holder's sharing mode and the access wanted. A
// refused open uses up its 7 tries with 6 pauses between them, while the one compatible pair opens
// at the first try with none.
TEST_F(SharedFileTest, HeldFileFailsAfterEveryTry) {
  write("HELD.DAT", "held");
  struct Case {
    const char* what;
    Share held_with;
    char mode;
    bool opens;
  };
  const Case cases[] = {
      {"read against exclusive", Share::deny_read_write, 'r', false},
      {"update against exclusive", Share::deny_read_write, 'w', false},
      {"update against a reader that denies writing", Share::deny_write, 'w', false},
      {"read against a reader that denies writing", Share::deny_write, 'r', true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileStream holder;
    ASSERT_EQ(holder.open(dos("HELD.DAT"), OpenMode::read, c.held_with), DosError::ok);
    // The recorder lives as long as the test, so pauses of the case before would otherwise be
    // added to this one.
    sleeps_.pauses_ms.clear();
    FileStream s = open_shared(dos("HELD.DAT"), c.mode, 7);
    EXPECT_EQ(s.is_open(), c.opens);
    EXPECT_EQ(sleeps_.pauses_ms, c.opens ? std::vector<long>{} : pauses_for(7));
  }
  EXPECT_EQ(read("HELD.DAT"), "held");
}

TEST_F(SharedFileTest, OpensAsSoonAsTheHolderLets) {
  write("BUSY.DAT", "busy");
  // A holder that closes during the third pause: the fourth attempt succeeds.
  struct ReleasingSleeps : CountingSleeps {
    // Set only once the holder is open, and before open_shared runs, since the third pause closes
    // the file through this pointer.
    FileStream* holder = nullptr;
    int nanosleep(const struct timespec* q, struct timespec* r) override {
      CountingSleeps::nanosleep(q, r);
      // The size is tested after the base class has recorded the pause, so 3 means that the third
      // pause is under way.
      if (pauses_ms.size() == 3) (void)holder->close();
      return 0;
    }
  } releasing;
  // Takes the place of the fixture's scope for this test; the pauses land in releasing, and
  // sleeps_ sees none of them.
  HostCallsScope scope(releasing);
  FileStream holder;
  ASSERT_EQ(holder.open(dos("BUSY.DAT"), OpenMode::read, Share::deny_read_write),
            DosError::ok);
  releasing.holder = &holder;
  FileStream s = open_shared(dos("BUSY.DAT"), 'r', 10);
  // Attempts 1 to 3 fail and each is followed by a pause; the third pause frees the file and
  // attempt 4 opens it, so 3 pauses are recorded although 10 tries were allowed.
  if (kProfile.retry_pause_ms > 0) {
    EXPECT_TRUE(s.is_open());
    EXPECT_EQ(releasing.pauses_ms.size(), 3u);
  } else {
    // Without pauses nothing lets the holder go between the attempts.
    EXPECT_FALSE(s.is_open());
    EXPECT_TRUE(releasing.pauses_ms.empty());
  }
}

// Two pipes keep the processes in step: the child reports on ready once it has tried to take the
// file, then keeps it until a byte arrives on release. Without them the parent could try the file
// before it is held or after it is let go.
TEST_F(SharedFileTest, FileHeldByAnotherProcess) {
  write("OTHER.DAT", "0123456789");
  int ready[2];
  int release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FileStream held = open_shared(dos("OTHER.DAT"), 'w', 1);
    const char state = held.is_open() ? 'y' : 'n';
    (void)!::write(ready[1], &state, 1);
    char c;
    (void)!::read(release[0], &c, 1);
    // Ends the child without running the destructors and exit handlers it inherited from the test
    // process. The destructor of held does not run either, so the hold goes away with the process
    // and not through a close.
    _exit(0);
  }
  char state = 0;
  // Blocks until the child has made its attempt; 'y' then proves that the file is held before the
  // parent tries it.
  ASSERT_EQ(::read(ready[0], &state, 1), 1);
  ASSERT_EQ(state, 'y');
  FileStream r = open_shared(dos("OTHER.DAT"), 'r', 5);
  FileStream w = open_shared(dos("OTHER.DAT"), 'w', 5);
  EXPECT_FALSE(r.is_open());
  EXPECT_FALSE(w.is_open());
  // A file that cannot be opened gives size 0, just as an empty one does; only the complete flag
  // of file_crc32 tells the caller that nothing was read.
  EXPECT_EQ(file_size(dos("OTHER.DAT")), 0);
  // Starts as the opposite of what is expected, so the check fails if file_crc32 leaves the flag
  // untouched.
  bool complete = true;
  EXPECT_EQ(file_crc32(dos("OTHER.DAT"), 10, complete), 0u);
  EXPECT_FALSE(complete);
  (void)!::write(release[1], "x", 1);
  int status = 0;
  // The wait has to come before the next open, or that single try could run while the child still
  // holds the file.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Once the other process has ended, its hold is gone.
  FileStream after = open_shared(dos("OTHER.DAT"), 'r', 1);
  EXPECT_TRUE(after.is_open());
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

// An unknown mode letter is treated as a failed attempt and not as an immediate error: 3 tries
// cost 2 pauses. It neither changes an existing file nor creates a missing one.
TEST_F(SharedFileTest, OtherModeLettersOpenNothing) {
  write("ANY.DAT", "data");
  for (char mode : {'a', 'x', '+', '\0'}) {
    SCOPED_TRACE(std::string("mode ") + mode);
    sleeps_.pauses_ms.clear();
    FileStream s = open_shared(dos("ANY.DAT"), mode, 3);
    EXPECT_FALSE(s.is_open());
    EXPECT_EQ(sleeps_.pauses_ms, pauses_for(3));
    EXPECT_FALSE(open_shared(dos("NONE.DAT"), mode, 3).is_open());
  }
  EXPECT_EQ(read("ANY.DAT"), "data");
  EXPECT_FALSE(exists(dos("NONE.DAT")));
}

// The file exists and nobody holds it, so the refusal comes from the try count alone; a negative
// count behaves like 0.
TEST_F(SharedFileTest, NoTriesOpenNothing) {
  write("ANY.DAT", "data");
  EXPECT_FALSE(open_shared(dos("ANY.DAT"), 'r', 0).is_open());
  EXPECT_FALSE(open_shared(dos("ANY.DAT"), 'w', -1).is_open());
}

// The sizes lie on and around 16384 bytes, the block size that the CRC tests use too. A missing
// file and a directory both give 0 and not an error.
TEST_F(SharedFileTest, FileSize) {
  struct Case {
    const char* what;
    std::size_t bytes;
  };
  const Case cases[] = {{"empty", 0}, {"one byte", 1}, {"one block", 16384},
                        {"a block and a byte", 16385}, {"several blocks", 100001}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("SIZE.DAT", std::string(c.bytes, 's'));
    EXPECT_EQ(file_size(dos("SIZE.DAT")), static_cast<std::int32_t>(c.bytes));
  }
  EXPECT_EQ(file_size(dos("MISSING.DAT")), 0);
  make_dir(dos("ADIR"));
  EXPECT_EQ(file_size(dos("ADIR")), 0);
}

TEST_F(SharedFileTest, FileCrcOfTheFirstSizeBytes) {
  struct Case {
    const char* what;
    std::size_t file_bytes;
    std::size_t size;
  };
  const Case cases[] = {
      {"empty file", 0, 0},
      {"one byte", 1, 1},
      {"one block exactly", 16384, 16384},
      {"a block and one byte", 16385, 16385},
      {"a byte short of a block", 16383, 16383},
      {"two blocks exactly", 32768, 32768},
      {"many blocks and a rest", 100000, 100000},
      {"size smaller than the file: only size bytes", 20000, 16385},
      {"size 0 of a longer file", 10, 0},
  };
  // A CRC covers exactly the bytes asked for. With 20000 bytes in the file and a size of 16385, it
  // takes one full block and one byte more and ignores the last 3615. Size 0 gives the CRC of no
  // bytes, which is 0, and still counts as complete.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string data = random_bytes(c.file_bytes, static_cast<unsigned>(c.file_bytes));
    write("CRC.DAT", data);
    // Begins false, so only a file_crc32 that reports success can make it true.
    bool complete = false;
    const std::uint32_t crc =
        file_crc32(dos("CRC.DAT"), static_cast<std::uint32_t>(c.size), complete);
    EXPECT_TRUE(complete);
    EXPECT_EQ(crc, reference_crc32(std::string_view(data).substr(0, c.size)));
  }
}

TEST_F(SharedFileTest, FileCrcKnownAnswerAndEmptyFile) {
  write("CHECK.TXT", "123456789");
  write("EMPTY.TXT", "");
  bool complete = false;
  // The well-known check value of CRC-32 for these nine digits, which ties the result to the
  // standard without relying on reference_crc32.
  EXPECT_EQ(file_crc32(dos("CHECK.TXT"), 9, complete), 0xCBF43926u);
  EXPECT_TRUE(complete);
  // An empty file: signature (0, 0), as the caller then takes it.
  EXPECT_EQ(file_size(dos("EMPTY.TXT")), 0);
  EXPECT_EQ(file_crc32(dos("EMPTY.TXT"), 0, complete), 0u);
}

// Asking for one byte more than the file has is enough to lose the signature. With 16384 bytes
// present and 16385 wanted, the first block reads well and the second gives nothing; the result is
// then 0 and not the CRC of the part that was read.
TEST_F(SharedFileTest, FileCrcOfAFileThatShrankIsNoSignature) {
  // The size was taken before the file lost bytes: no CRC of `size` bytes can be given.
  for (std::size_t now : {0u, 1u, 16383u, 16384u, 16385u, 20000u}) {
    SCOPED_TRACE("file now " + std::to_string(now) + " bytes");
    write("SHRUNK.DAT", random_bytes(now, 3));
    bool complete = true;
    EXPECT_EQ(file_crc32(dos("SHRUNK.DAT"), static_cast<std::uint32_t>(now + 1), complete),
              0u);
    EXPECT_FALSE(complete);
  }
}

TEST_F(SharedFileTest, FileCrcOfAMissingFile) {
  bool complete = true;
  EXPECT_EQ(file_crc32(dos("MISSING.DAT"), 5, complete), 0u);
  EXPECT_FALSE(complete);
  EXPECT_TRUE(sleeps_.pauses_ms.empty());
}

TEST_F(SharedFileTest, FileSignatureIsTheSizeAndTheCrcOfOneOpen) {
  const std::size_t cases[] = {1, 9, 16383, 16384, 16385, 32768, 100000};
  for (std::size_t bytes : cases) {
    SCOPED_TRACE(std::to_string(bytes) + " bytes");
    const std::string data = random_bytes(bytes, static_cast<unsigned>(bytes) + 1);
    write("SIG.DAT", data);
    const FileSignature sig = file_signature(dos("SIG.DAT"));
    EXPECT_TRUE(sig.complete);
    EXPECT_EQ(sig.size, static_cast<std::uint32_t>(bytes));
    EXPECT_EQ(sig.crc, reference_crc32(data));
    // The same as the two separate measurements.
    bool complete = false;
    // Both ways of measuring must agree, or one file would get two signatures depending on which
    // call was used.
    EXPECT_EQ(static_cast<std::uint32_t>(file_size(dos("SIG.DAT"))), sig.size);
    EXPECT_EQ(file_crc32(dos("SIG.DAT"), sig.size, complete), sig.crc);
    EXPECT_TRUE(complete);
  }
  write("CHECK.TXT", "123456789");
  const FileSignature check = file_signature(dos("CHECK.TXT"));
  EXPECT_EQ(check.size, 9u);
  EXPECT_EQ(check.crc, 0xCBF43926u);
  EXPECT_TRUE(check.complete);
  EXPECT_TRUE(sleeps_.pauses_ms.empty());
}

// All three give size 0 and CRC 0, so the numbers alone cannot tell an empty file from one that
// was never opened; complete is what separates them.
TEST_F(SharedFileTest, FileSignatureOfFilesWithoutOne) {
  write("EMPTY.TXT", "");
  make_dir(dos("ADIR"));
  struct Case {
    const char* what;
    const char* name;
    bool complete;   // opened (and read to its size of 0)
  };
  const Case cases[] = {
      {"empty file", "EMPTY.TXT", true},
      {"missing file", "MISSING.DAT", false},
      {"directory", "ADIR", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FileSignature sig = file_signature(dos(c.name));
    EXPECT_EQ(sig.size, 0u);
    EXPECT_EQ(sig.crc, 0u);
    EXPECT_EQ(sig.complete, c.complete);
  }
  EXPECT_TRUE(sleeps_.pauses_ms.empty());
}

TEST_F(SharedFileTest, FileSignatureOfAFileOf4GiBOrMoreIsEmpty) {
  // Sparse: nothing of it is read, as no 32-bit size can hold it.
  write("HUGE.DAT", "");
  // The length is 2^32 + 5, so a size cut down to 32 bits would show up as 5 and not as the
  // expected 0. The signature still counts as complete, as the file could be opened.
  ASSERT_EQ(::truncate(host("HUGE.DAT").c_str(), off_t{0x100000000} + 5), 0);
  const FileSignature sig = file_signature(dos("HUGE.DAT"));
  EXPECT_EQ(sig.size, 0u);
  EXPECT_EQ(sig.crc, 0u);
  EXPECT_TRUE(sig.complete);
  EXPECT_EQ(file_size(dos("HUGE.DAT")), 0);
}

TEST_F(SharedFileTest, FileSignatureOfAHeldFileTriesAsOftenAsFileSize) {
  write("HELD.DAT", "held");
  FileStream holder;
  ASSERT_EQ(holder.open(dos("HELD.DAT"), OpenMode::read, Share::deny_read_write),
            DosError::ok);
  const FileSignature sig = file_signature(dos("HELD.DAT"));
  EXPECT_FALSE(sig.complete);
  EXPECT_EQ(sig.size, 0u);
  EXPECT_EQ(sig.crc, 0u);
  // With the file held throughout, file_signature gives up after kFileSizeTries attempts, which
  // makes one pause fewer than that.
  EXPECT_EQ(sleeps_.pauses_ms, pauses_for(kFileSizeTries));
}

TEST_F(SharedFileTest, FileSignatureOfAFileThatShrinksWhileReadIsIncomplete) {
  // The size is taken from the open stream; the file loses bytes before the first read.
  struct CuttingRead : CountingSleeps {
    std::string path;
    bool cut = false;
    // The hook cuts the file at the first read, after the size has been taken, and then passes the
    // read on, so even that read sees the shorter file. The flag limits the cut to one.
    ssize_t pread(int fd, void* b, size_t n, off_t o) override {
      if (!cut) {
        cut = true;
        EXPECT_EQ(::truncate(path.c_str(), 16385), 0);
      }
      return CountingSleeps::pread(fd, b, n, o);
    }
  } cutting;
  // The path has to be in place before the scope makes this host current, because the hook
  // truncates whatever it names.
  cutting.path = host("CUT.DAT");
  write("CUT.DAT", random_bytes(40000, 5));
  HostCallsScope scope(cutting);
  const FileSignature sig = file_signature(dos("CUT.DAT"));
  // Shows that the reads really passed through pread; otherwise the file would have kept its 40000
  // bytes and the case would not have been tested.
  EXPECT_TRUE(cutting.cut);
  // The size stays as it was at opening, although only 16385 bytes were left to read. A caller
  // must therefore look at complete before using the size.
  EXPECT_EQ(sig.size, 40000u);
  EXPECT_EQ(sig.crc, 0u);
  EXPECT_FALSE(sig.complete);
}

TEST_F(SharedFileTest, ZipMemberAndPlainFileHaveTheSameCrc) {
  // A missing tool fails the test instead of skipping it, and FAIL returns before anything else
  // runs.
  if (std::system("command -v zip >/dev/null 2>&1") != 0) FAIL() << "zip is not installed";
  // Half is random and hardly shrinks, half is one repeated letter and shrinks well, so the member
  // differs from the plain file in its stored form while its CRC is still that of the unpacked
  // bytes.
  const std::string data = random_bytes(50000, 8) + std::string(50000, 'r');
  write("PLAIN.BIN", data);
  // Changing into the directory first makes zip record the bare name, which the check of the
  // member's name relies on.
  const std::string cmd = "cd '" + root() + "' && zip -q -9 MEMBER.ZIP PLAIN.BIN";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  bool complete = false;
  const std::int32_t size = file_size(dos("PLAIN.BIN"));
  const std::uint32_t crc =
      file_crc32(dos("PLAIN.BIN"), static_cast<std::uint32_t>(size), complete);
  ASSERT_TRUE(complete);
  // The member's signature as the central directory records it.
  const ZipWalk walk = walk_zip_file(dos("MEMBER.ZIP"));
  // Must stop the test when it fails, because the lines below index the first member.
  ASSERT_EQ(walk.members.size(), 1u);
  EXPECT_EQ(walk.members[0].name, "PLAIN.BIN");
  EXPECT_EQ(walk.members[0].crc, crc);
  EXPECT_EQ(walk.members[0].size, static_cast<std::uint32_t>(size));
}

}  // namespace
}  // namespace vx::test
