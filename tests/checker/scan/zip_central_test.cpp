// The ZIP reader on archives made here and by Debian's zip: the worked example of
// docs/zip-central-directory.md byte for byte, the backward search's windows, members and
// their signatures, ZIP64 values.

#include "checker/scan/zip_central.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/checker/scan/zip_walk.h"
#include "tests/support/docs_golden.h"
#include "tests/support/zip_builder.h"

namespace vx::test {
namespace {

// The four fixtures add nothing to ScanTest. Separate names only split the tests into suites, so
// one group can be run by a filter such as ZipCentralSearch.*.
class ZipCentral : public ScanTest {};
class ZipCentralGolden : public ScanTest {};
class ZipCentralSearch : public ScanTest {};
class ZipCentralZip64 : public ScanTest {};

// The hex lines of the block marked "golden: NAME" in a docs page.
std::string golden_from_docs(const std::string& page, const std::string& name) {
  // The page is read from the source tree when the test runs, so an edit to the hex block in the
  // docs can fail the golden test without any change in the code.
  return golden_from_page(std::string(VX_SOURCE_DIR) + "/docs/" + page, name);
}

// mt19937 gives the same sequence on every platform, so a seed stands for fixed contents. Each
// byte is the low 8 bits of one 32-bit draw.
std::string random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(gen());
  return s;
}

// Filler that never holds a "PK" pair, so it cannot contain a signature.
std::string filler(std::size_t n) { return std::string(n, 'x'); }

TEST_F(ZipCentralGolden, WorkedExampleOfTheDocsPage) {
  const std::string golden = golden_from_docs("zip-central-directory.md", "hello.zip");
  // 138 bytes is the sum of the parts: a local header with its name (30 + 9), the stored text
  // (15), a directory header with its name (46 + 9) and an end record with its comment (22 + 7).
  ASSERT_EQ(golden.size(), 138u);
  // The test writer lays out the same archive byte for byte.
  ZipOptions options;
  options.comment = "VEXTREL";
  const ZipImage image = build_zip({{"HELLO.TXT", "Hello, world!\r\n"}}, options);
  // Comparing the writer's output with the docs page ties the two together: the other tests build
  // their archives with build_zip, so its layout is checked here against bytes it did not produce.
  EXPECT_EQ(image.bytes, golden);

  const ZipWalk walk = walk_zip_bytes(*this, golden, "HELLO.ZIP");
  ASSERT_EQ(walk.found, ZIP_END_FOUND);
  // 0x6D is 109: the directory starts at 30 + 9 + 15 = 54, and its single header takes 46 + 9 = 55
  // bytes.
  EXPECT_EQ(walk.end.record_offset, 0x6D);
  EXPECT_EQ(walk.end.directory_offset, 54u);
  EXPECT_EQ(walk.end.comment_length, 7);
  EXPECT_EQ(walk.end.entries, 1);
  ASSERT_EQ(walk.members.size(), 1u);
  // The literal CRC also checks reference_crc32 on the next line, on which the other tests rely
  // for their expected signatures.
  EXPECT_EQ(walk.members[0].crc, 0x6E815DA5u);
  EXPECT_EQ(walk.members[0].crc, reference_crc32("Hello, world!\r\n"));
  EXPECT_EQ(walk.members[0].size, 15u);
  EXPECT_EQ(walk.members[0].name, "HELLO.TXT");
  EXPECT_EQ(walk.members[0].header_offset, 54);
  EXPECT_FALSE(walk.members[0].truncated);
}

TEST_F(ZipCentral, MembersInDirectoryOrderWithTheirSignatures) {
  std::vector<ZipEntry> entries;
  for (int i = 0; i < 18; ++i) {
    ZipEntry e;
    e.name = "FILE" + std::to_string(i) + (i % 3 == 0 ? ".EXE" : ".TXT");
    // Sizes run from 0 to 17 * 37 = 629, and each member has its own seed. Members swapped or
    // shifted by one would therefore show up as wrong sizes and CRCs, not only as wrong names.
    e.data = random_bytes(static_cast<std::size_t>(i * 37), static_cast<unsigned>(i));
    if (i == 4) e.extra = "\x55\x54\x05\x00\x03\x01\x02\x03\x04";   // a timestamp block
    // A member comment is part of the variable tail of its directory header. Member 6 is reached
    // only if the walk steps over these 14 bytes as well as over the name.
    if (i == 5) e.comment = "member comment";
    entries.push_back(e);
  }
  entries.push_back({"EMPTY/", ""});   // a directory entry: CRC 0 and size 0, still a member
  const ZipWalk walk = walk_zip_bytes(*this, build_zip(entries).bytes);
  ASSERT_EQ(walk.found, ZIP_END_FOUND);
  // This has to be an ASSERT: the loop below indexes walk.members by the number of entries and
  // would read past its end if the walk had stopped early.
  ASSERT_EQ(walk.members.size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(entries[i].name);
    EXPECT_EQ(walk.members[i].name, entries[i].name);
    EXPECT_EQ(walk.members[i].crc, reference_crc32(entries[i].data));
    EXPECT_EQ(walk.members[i].size, entries[i].data.size());
    EXPECT_FALSE(walk.members[i].truncated);
  }
}

TEST_F(ZipCentral, EmptyCentralDirectoryWalksNothing) {
  ZipOptions options;
  options.prefix = filler(40);   // moves the record off offset 0, where it is never found
  const ZipWalk walk = walk_zip_bytes(*this, build_zip({}, options).bytes);
  EXPECT_EQ(walk.found, ZIP_END_FOUND);
  EXPECT_TRUE(walk.members.empty());
}

// Where the backward search finds a record: the last offset X from the end with
// 1 <= X, X + 22 <= length, and length >= 37. Derived from the window rules: the windows
// cover every offset from 1 to length - 4 and nothing else.
int expected_record(const std::string& bytes) {
  const auto length = static_cast<std::int64_t>(bytes.size());
  if (length < 37) return -1;
  // Going down from the end makes the first match the last record in the file. Starting at length
  // - 22 leaves out a signature with less than a whole 22-byte end record behind it: in a 37-byte
  // file the only candidates are offsets 15 down to 1.
  for (std::int64_t x = length - 22; x >= 1; --x) {
    if (bytes.compare(static_cast<std::size_t>(x), 4, "PK\x05\x06") == 0) {
      return static_cast<int>(x);
    }
  }
  return -1;
}

TEST_F(ZipCentralSearch, RecordAtEveryWindowBoundary) {
  struct Case {
    const char* what;
    std::int64_t length;
    std::int64_t at;   // offset of the record's signature
  };
  // The places are written as distances from the end because the windows are laid out from there.
  // A 4096-byte window that overlaps its neighbour by 36 bytes moves back 4060 at a time, so in a
  // 12000-byte file the first starts at 7904 and the second at 12000 - 4096 - 4060 = 3844.
  const Case cases[] = {
      {"last possible place", 5000, 5000 - 22},
      {"at index 0 of the first window: found in the overlap", 5000, 5000 - 4096},
      {"just after the first window's index 0", 5000, 5000 - 4095},
      {"in the second of three windows", 12000, 12000 - 4096 - 100},
      {"at index 0 of the second window", 12000, 12000 - 4096 - 4060},
      {"at index 4060 of the third window", 12000, 12000 - 4096 - 4060},
      {"inside the 36-byte overlap", 9000, 9000 - 4096 + 20},
      {"file offset 1", 9000, 1},
      {"file offset 0 is never found", 9000, 0},
      {"file offset 0 of a short file", 100, 0},
      {"file offset 1 of a short file", 100, 1},
      {"37-byte file, last place", 37, 15},
      {"36-byte file: the search does not run", 36, 14},
      {"exactly one window long, index 0", 4096, 0},
      {"exactly one window long, index 1", 4096, 1},
      {"one window and one byte, offset 1", 4097, 1},
      {"the 4096-byte window at offset 0 of an 8156-byte file", 8156, 0},
      {"offset 1 of an 8156-byte file", 8156, 1},
      {"offset 4060 of an 8156-byte file", 8156, 4060},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The filler holds no signature, so the record placed below is the only one that can be found.
    // Replacing 22 bytes by 22 keeps the length the case asks for.
    std::string bytes = filler(static_cast<std::size_t>(c.length));
    // A record whose directory offset points at the file's end: found, nothing walked.
    std::string record = "PK\x05\x06" + std::string(18, '\0');
    // Offset 16 of an end record is its directory offset field. The comment length stays 0 even
    // where thousands of bytes follow the record, so these cases also require the search to accept
    // a record whose comment length does not reach the end of the file.
    put_le32(record, 16, static_cast<std::uint32_t>(c.length));
    bytes.replace(static_cast<std::size_t>(c.at), record.size(), record);
    const ZipWalk walk = walk_zip_bytes(*this, bytes);
    const int expected = expected_record(bytes);
    if (expected < 0) {
      EXPECT_EQ(walk.found, ZIP_END_NOT_FOUND);
    } else {
      ASSERT_EQ(walk.found, ZIP_END_FOUND);
      EXPECT_EQ(walk.end.record_offset, c.at);
      // The offset is checked twice, against the table and against expected_record, so a mistake
      // in the rule that RandomPlacesAgainstTheRule depends on would show here.
      EXPECT_EQ(walk.end.record_offset, expected);
      EXPECT_TRUE(walk.members.empty());
    }
  }
}

// Only signatures are planted, with filler where the other fields would be. The test therefore
// compares where the search stops and says nothing about members. The fixed seed repeats the same
// 60 files on every run.
TEST_F(ZipCentralSearch, RandomPlacesAgainstTheRule) {
  std::mt19937 gen(11);
  for (int round = 0; round < 60; ++round) {
    const std::size_t length = 1 + gen() % 20000;
    std::string bytes = filler(length);
    const int records = 1 + static_cast<int>(gen() % 3);
    for (int r = 0; r < records; ++r) {
      const std::size_t at = gen() % length;
      // Near the end only the part of the signature that fits is written: at length - 2 just "PK"
      // remains, which must not count as a record. Places may also overlap, so a later signature
      // can destroy an earlier one; expected_record reads the finished bytes and allows for that.
      bytes.replace(at, std::min<std::size_t>(4, length - at), "PK\x05\x06", 0,
                    std::min<std::size_t>(4, length - at));
      bytes.resize(length);
    }
    const ZipWalk walk = walk_zip_bytes(*this, bytes);
    const int expected = expected_record(bytes);
    SCOPED_TRACE("length " + std::to_string(length));
    if (expected < 0) {
      EXPECT_EQ(walk.found, ZIP_END_NOT_FOUND);
    } else {
      ASSERT_EQ(walk.found, ZIP_END_FOUND);
      EXPECT_EQ(walk.end.record_offset, expected);
    }
  }
}

TEST_F(ZipCentralSearch, LastRecordFromTheEndWins) {
  // An archive, then a second whole archive appended: the later record is the one taken.
  const ZipImage first = build_zip({{"A.TXT", "a"}});
  ZipOptions options;
  options.prefix = first.bytes;
  const ZipImage both = build_zip({{"B.TXT", "bb"}}, options);
  const ZipWalk walk = walk_zip_bytes(*this, both.bytes);
  ASSERT_EQ(walk.found, ZIP_END_FOUND);
  // The first archive is intact and its end record is a valid match too, so a search that ran
  // forward or went on after its first hit would return the wrong offset and list A.TXT.
  EXPECT_EQ(walk.end.record_offset, both.end_offset);
  ASSERT_EQ(walk.members.size(), 1u);
  EXPECT_EQ(walk.members[0].name, "B.TXT");
}

TEST_F(ZipCentralSearch, ArchiveCommentsOfManyLengths) {
  // With 4074 bytes of comment the record starts exactly 4096 bytes before the end, on the first
  // window's index 0; with 4075 it starts one byte before that window. 65535 is the most the
  // 16-bit length field can hold and takes the search through many windows.
  for (std::size_t comment : {0u, 1u, 35u, 36u, 4000u, 4074u, 4075u, 9000u, 65535u}) {
    SCOPED_TRACE("comment of " + std::to_string(comment));
    ZipOptions options;
    options.comment = filler(comment);
    const ZipImage image = build_zip({{"A.TXT", "hello"}}, options);
    const ZipWalk walk = walk_zip_bytes(*this, image.bytes);
    ASSERT_EQ(walk.found, ZIP_END_FOUND);
    EXPECT_EQ(walk.end.record_offset, image.end_offset);
    ASSERT_EQ(walk.members.size(), 1u);
    EXPECT_EQ(walk.members[0].crc, reference_crc32("hello"));
  }
}

TEST_F(ZipCentralZip64, OffsetFromTheZip64EndRecord) {
  ZipOptions options;
  options.zip64_end = true;
  const ZipImage image = build_zip({{"A.TXT", "alpha"}, {"B.TXT", "beta"}}, options);
  const ZipWalk walk = walk_zip_bytes(*this, image.bytes);
  ASSERT_EQ(walk.found, ZIP_END_FOUND);
  // recorded_offset keeps the raw 32-bit field, here the sentinel that sends the reader to the
  // ZIP64 end record, while directory_offset holds the value to walk from.
  EXPECT_EQ(walk.end.recorded_offset, 0xFFFFFFFFu);
  EXPECT_TRUE(walk.end.zip64);
  EXPECT_EQ(walk.end.directory_offset, static_cast<std::uint64_t>(image.directory_offset));
  ASSERT_EQ(walk.members.size(), 2u);
  EXPECT_EQ(walk.members[1].name, "B.TXT");
}

TEST_F(ZipCentralZip64, BrokenLocatorLeavesTheOffsetAsItStands) {
  ZipOptions options;
  options.zip64_end = true;
  ZipImage image = build_zip({{"A.TXT", "alpha"}}, options);
  struct Case {
    const char* what;
    // Negative distances are stored as wrapped unsigned values; adding end_offset wraps them back,
    // so -20 gives end_offset - 20. The 20-byte ZIP64 locator stands directly before the end
    // record: its signature is at -20, and the low half of the offset it holds is at -12.
    std::size_t at;        // offset from the end record's start
    std::uint32_t value;
  };
  const Case cases[] = {
      {"locator signature", static_cast<std::size_t>(-20), 0x12345678u},
      {"locator points past the file", static_cast<std::size_t>(-12), 0x7FFFFFF0u},
      {"locator points at the locator", static_cast<std::size_t>(-12),
       static_cast<std::uint32_t>(image.end_offset - 20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case damages its own copy, so exactly one field is wrong at a time.
    std::string bytes = image.bytes;
    put_le32(bytes, static_cast<std::size_t>(image.end_offset) + c.at, c.value);
    const ZipWalk walk = walk_zip_bytes(*this, bytes);
    ASSERT_EQ(walk.found, ZIP_END_FOUND);
    EXPECT_FALSE(walk.end.zip64);
    // The unresolved sentinel remains as the offset. It lies far past the end of this small file,
    // so the record counts as found but no member is walked.
    EXPECT_EQ(walk.end.directory_offset, 0xFFFFFFFFu);
    EXPECT_TRUE(walk.members.empty());
  }
}

TEST_F(ZipCentralZip64, MemberSizeFromTheExtraField) {
  struct Case {
    const char* what;
    std::uint32_t recorded;
    std::string extra;
    std::uint32_t size;
  };
  // The value 1 << 33 has 32 zero low bits: cutting it down would report size 0, whereas the
  // expected result keeps the sentinel. The 9-byte cut leaves a 4-byte block head and 5 of the 8
  // value bytes. In the last case the block says 7 and the header 5, so reading the block without
  // a sentinel would show.
  const Case cases[] = {
      {"sentinel with a 32-bit value", 0xFFFFFFFFu, zip64_size_extra(5), 5},
      {"sentinel after another block", 0xFFFFFFFFu,
       std::string("\x55\x54\x01\x00\x00", 5) + zip64_size_extra(5), 5},
      {"sentinel with a value past 32 bits", 0xFFFFFFFFu, zip64_size_extra(1ull << 33),
       0xFFFFFFFFu},
      {"sentinel without a ZIP64 block", 0xFFFFFFFFu, "", 0xFFFFFFFFu},
      {"ZIP64 block cut short", 0xFFFFFFFFu, zip64_size_extra(5).substr(0, 9), 0xFFFFFFFFu},
      {"no sentinel: the block is not looked at", 5, zip64_size_extra(7), 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZipEntry e{"BIG.BIN", "12345"};
    // Overrides only the size written to the headers; the data stays 5 bytes long.
    e.size = c.recorded;
    e.extra = c.extra;
    const ZipWalk walk = walk_zip_bytes(*this, build_zip({e}).bytes);
    ASSERT_EQ(walk.members.size(), 1u);
    EXPECT_EQ(walk.members[0].recorded_size, c.recorded);
    EXPECT_EQ(walk.members[0].size, c.size);
    EXPECT_FALSE(walk.members[0].truncated);
  }
}

TEST_F(ZipCentralZip64, EachMemberOfOneWalkHasItsOwnFields) {
  // The walker fills one member over and over: a long name, a size from the ZIP64 block
  // and a truncation never carry over to the member after.
  ZipEntry big{"A/LONG/DIRECTORY/NAME/OF/A/MEMBER.BIN", "12345"};
  big.size = 0xFFFFFFFFu;
  big.extra = zip64_size_extra(5);
  ZipEntry plain{"B", "xy"};
  const ZipWalk walk = walk_zip_bytes(*this, build_zip({big, plain}).bytes);
  ASSERT_EQ(walk.members.size(), 2u);
  EXPECT_EQ(walk.members[0].name, big.name);
  EXPECT_EQ(walk.members[0].size, 5u);
  EXPECT_EQ(walk.members[1].name, "B");
  EXPECT_EQ(walk.members[1].recorded_size, 2u);
  EXPECT_EQ(walk.members[1].size, 2u);
  EXPECT_EQ(walk.members[1].crc, reference_crc32("xy"));
  EXPECT_GT(walk.members[1].header_offset, walk.members[0].header_offset);
  EXPECT_FALSE(walk.members[1].truncated);
}

// Archives made by Debian's zip (installed by tools/deps.sh).
class ZipToolTest : public ScanTest {
 protected:
  void SetUp() override {
    // FAIL returns from SetUp, and after a fatal failure there gtest does not run the test body. A
    // machine without zip therefore reports failures, not skipped tests.
    if (std::system("command -v zip >/dev/null 2>&1") != 0) FAIL() << "zip is not installed";
    std::filesystem::create_directories(host("in/SUB/DEEP"));
    // The keys are paths relative to "in", written as zip stores them, because expect_members
    // looks members up by these strings. The run of 'z' shrinks to a small fraction when deflated,
    // so a reader that took the compressed size would fail on it.
    contents_ = {
        {"EMPTY.TXT", ""},
        {"README.TXT", "Read me.\r\n"},
        {"PROGRAM.EXE", random_bytes(70000, 1)},
        {"SUB/DATA.BIN", std::string(100000, 'z')},
        {"SUB/DEEP/ODD NAME.TXT", random_bytes(16385, 2)},
    };
    for (const auto& [name, data] : contents_) write("in/" + name, data);
  }
  // Runs zip from inside "in" so that member names are relative, and writes the archive one level
  // up so that it does not pack itself. The text goes to zip's standard input for flags such as
  // -z; it is put in single quotes for the shell and so must not contain one. Returns the status
  // from std::system, 0 on success.
  int zip(const std::string& flags, const std::string& stdin_text = "") {
    const std::string cmd = "cd '" + host("in") + "' && " +
                            (stdin_text.empty() ? "" : "printf '%s' '" + stdin_text + "' | ") +
                            "zip -q " + flags + " ../OUT.ZIP -r . -x . >/dev/null";
    return std::system(cmd.c_str());
  }
  void expect_members(const ZipWalk& walk) {
    ASSERT_EQ(walk.found, ZIP_END_FOUND);
    // Members are matched by name because zip adds files in the order the directory listing gives
    // them. The map points into walk.members, which must outlive it.
    std::map<std::string, const ZipMember*> by_name;
    for (const ZipMember& m : walk.members) by_name[m.name] = &m;
    for (const auto& [name, data] : contents_) {
      SCOPED_TRACE(name);
      ASSERT_TRUE(by_name.count(name));
      EXPECT_EQ(by_name[name]->crc, reference_crc32(data));
      EXPECT_EQ(by_name[name]->size, data.size());
    }
    // Plus the directory entries "SUB/" and "SUB/DEEP/", signature (0, 0).
    ASSERT_TRUE(by_name.count("SUB/"));
    EXPECT_EQ(by_name["SUB/"]->crc, 0u);
    EXPECT_EQ(by_name["SUB/"]->size, 0u);
    // The total catches what the lookups cannot: an extra member, or one name listed twice, which
    // the map would fold into one.
    EXPECT_EQ(walk.members.size(), contents_.size() + 2);
  }
  std::map<std::string, std::string> contents_;
};

TEST_F(ZipToolTest, DeflatedArchive) {
  ASSERT_EQ(zip("-9"), 0);
  expect_members(walk_zip_file(dos("OUT.ZIP")));
}

TEST_F(ZipToolTest, StoredArchiveWithComment) {
  // 5000 bytes of comment push the end record more than one 4096-byte window away from the end of
  // the file, so the search has to go back further on an archive from a real tool too.
  ASSERT_EQ(zip("-0 -z", std::string(5000, 'c')), 0);
  const ZipWalk walk = walk_zip_file(dos("OUT.ZIP"));
  EXPECT_GE(walk.end.comment_length, 5000);   // zip may add a line of its own
  expect_members(walk);
}

TEST_F(ZipToolTest, ForcedZip64Archive) {
  // zip -fz writes 0xFFFFFFFF into every uncompressed size and the real one into ZIP64
  // extra blocks, with ZIP64 end records.
  ASSERT_EQ(zip("-fz"), 0);
  const ZipWalk walk = walk_zip_file(dos("OUT.ZIP"));
  // The sizes compared there are the resolved ones, so this passes only if each sentinel was
  // replaced by the value from its extra block.
  expect_members(walk);
  bool any_sentinel = false;
  for (const ZipMember& m : walk.members) any_sentinel |= m.recorded_size == 0xFFFFFFFFu;
  EXPECT_TRUE(any_sentinel) << "zip -fz no longer writes ZIP64 sizes; the case is not covered";
}

}  // namespace
}  // namespace vx::test
