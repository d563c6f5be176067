// The ZIP reader on hostile and broken archives: lengths and offsets that point past the
// file, records in the wrong places, directories that do not end, files that are no ZIP at
// all, and random damage. Whatever the bytes, the walk ends inside the file, moves only
// forward and visits at most (length / 46) entries (checked by walk_zip_bytes).

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/checker/scan/zip_walk.h"
#include "tests/support/zip_builder.h"

namespace vx::test {
namespace {

class ZipCentralHostile : public ScanTest {};

// Field offsets inside a central header.
constexpr std::size_t kNameLength = 28;
constexpr std::size_t kExtraLength = 30;
constexpr std::size_t kCommentLength = 32;

ZipImage three_members() {
  return build_zip({{"ONE.TXT", "1"}, {"TWO.EXE", "22"}, {"THREE.TXT", "333"}});
}

struct HostileCase {
  const char* what;
  std::function<std::string()> bytes;
  int found;
  std::size_t members;
  bool last_truncated;
};

std::string with_offset(std::uint32_t offset) {
  ZipOptions options;
  options.directory_offset = offset;
  return build_zip({{"ONE.TXT", "1"}}, options).bytes;
}

std::string patched(std::size_t member, std::size_t field, std::uint16_t value,
                    bool cut_after_directory = false) {
  ZipImage image = three_members();
  put_le16(image.bytes, static_cast<std::size_t>(image.header_offsets[member]) + field, value);
  if (cut_after_directory) image.bytes.resize(static_cast<std::size_t>(image.end_offset) + 22);
  return image.bytes;
}

const HostileCase kCases[] = {
    {"directory offset past the end of the file", [] { return with_offset(1u << 30); },
     ZIP_END_FOUND, 0, false},
    {"directory offset 0xFFFFFFFF without ZIP64 records",
     [] { return with_offset(0xFFFFFFFFu); }, ZIP_END_FOUND, 0, false},
    {"directory offset at the end record itself",
     [] { return with_offset(static_cast<std::uint32_t>(build_zip({{"ONE.TXT", "1"}}).end_offset)); },
     ZIP_END_FOUND, 0, false},
    {"directory offset at a local header", [] { return with_offset(0); }, ZIP_END_FOUND, 0,
     false},
    {"a header signature with fewer than 46 bytes after it",
     [] {
       std::string record = "PK\x05\x06" + std::string(18, '\0');
       put_le32(record, 16, 62);
       return std::string(40, 'x') + record + "PK\x01\x02" + std::string(20, '\0');
     },
     ZIP_END_FOUND, 0, false},
    {"name length past the end of the file, first member",
     [] { return patched(0, kNameLength, 0xFFFF); }, ZIP_END_FOUND, 1, true},
    {"extra length past the end of the file, middle member",
     [] { return patched(1, kExtraLength, 0xFFFF); }, ZIP_END_FOUND, 2, true},
    {"comment length past the end of the file, last member",
     [] { return patched(2, kCommentLength, 0xFFFF); }, ZIP_END_FOUND, 3, true},
    {"name length runs into the end record, which is then no header",
     [] { return patched(2, kNameLength, 9 + 4); }, ZIP_END_FOUND, 3, false},
    {"name length jumps into the middle of a later header",
     [] { return patched(0, kNameLength, 7 + 46 + 7 + 10); }, ZIP_END_FOUND, 1, false},
    {"signature of the second header broken: the walk ends before it",
     [] { return patched(1, 0, 0x4B51); }, ZIP_END_FOUND, 1, false},
    {"end record at offset 0 of a longer file",
     [] { return build_zip({}).bytes + std::string(100, 'x'); }, ZIP_END_NOT_FOUND, 0, false},
    {"22-byte empty archive", [] { return build_zip({}).bytes; }, ZIP_END_NOT_FOUND, 0, false},
    {"only a signature in the last 21 bytes",
     [] { return std::string(200, 'x') + "PK\x05\x06" + std::string(17, '\0'); },
     ZIP_END_NOT_FOUND, 0, false},
    {"archive followed by a stray signature in its last bytes: the real record is taken",
     [] { return three_members().bytes + "PK\x05\x06"; }, ZIP_END_FOUND, 3, false},
    {"empty file", [] { return std::string(); }, ZIP_END_NOT_FOUND, 0, false},
    {"text file", [] { return std::string("This is not an archive.\r\n", 25); },
     ZIP_END_NOT_FOUND, 0, false},
    {"random bytes",
     [] {
       std::mt19937 gen(5);
       std::string s(30000, '\0');
       for (char& c : s) c = static_cast<char>(gen() % 0x50);   // never a 'P'
       return s;
     },
     ZIP_END_NOT_FOUND, 0, false},
    {"archive cut inside the central directory (the end record is gone)",
     [] {
       ZipImage image = three_members();
       image.bytes.resize(static_cast<std::size_t>(image.header_offsets[1]) + 10);
       return image.bytes;
     },
     ZIP_END_NOT_FOUND, 0, false},
};

TEST_F(ZipCentralHostile, Corpus) {
  for (const HostileCase& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = c.bytes();
    const ZipWalk walk = walk_zip_bytes(*this, bytes);
    EXPECT_EQ(walk.found, c.found);
    ASSERT_EQ(walk.members.size(), c.members);
    if (c.members > 0) {
      EXPECT_EQ(walk.members.back().truncated, c.last_truncated);
      for (std::size_t i = 0; i + 1 < walk.members.size(); ++i) {
        EXPECT_FALSE(walk.members[i].truncated);
      }
    }
  }
}

TEST_F(ZipCentralHostile, TruncatedMemberKeepsItsSignatureAndTheNameThatIsThere) {
  ZipImage image = three_members();
  // The last header claims a 200-byte name; the file ends 3 bytes into it.
  const auto last = static_cast<std::size_t>(image.header_offsets[2]);
  put_le16(image.bytes, last + kNameLength, 200);
  image.bytes.resize(last + 46 + 3);
  // No end record is left, so the reader is started at the directory by hand.
  write("CUT.ZIP", image.bytes);
  FileStream file;
  ASSERT_EQ(file.open(dos("CUT.ZIP"), OpenMode::read, Share::deny_write), DosError::ok);
  ZipEnd end;
  end.directory_offset = static_cast<std::uint64_t>(image.directory_offset);
  ZipCentralWalker walker(file, end);
  ZipMember m;
  ASSERT_TRUE(walker.next(m));
  ASSERT_TRUE(walker.next(m));
  ASSERT_TRUE(walker.next(m));
  EXPECT_TRUE(m.truncated);
  EXPECT_EQ(m.name, "THR");
  EXPECT_EQ(m.crc, reference_crc32("333"));
  EXPECT_EQ(m.size, 3u);
  EXPECT_FALSE(walker.next(m));
  EXPECT_EQ(walker.count(), 3);
}

TEST_F(ZipCentralHostile, SelfRepeatingDirectoryIsWalkedOnceToTheEnd) {
  // One 46-byte header with empty name, extra and comment, repeated: a directory that
  // "loops" as far as the data goes. The walk visits each copy once and stops at the end.
  ZipImage one = build_zip({{"", ""}});
  const std::string header = one.bytes.substr(static_cast<std::size_t>(one.directory_offset), 46);
  constexpr std::size_t kCopies = 250000;
  std::string bytes;
  bytes.reserve(kCopies * 46 + 22);
  for (std::size_t i = 0; i < kCopies; ++i) bytes += header;
  std::string record = "PK\x05\x06" + std::string(18, '\0');
  put_le16(record, 10, 0xFFFF);   // the count it claims is not used
  bytes = "x" + bytes + record;   // directory at offset 1
  put_le32(bytes, bytes.size() - 22 + 16, 1);
  const ZipWalk walk = walk_zip_bytes(*this, bytes);
  ASSERT_EQ(walk.found, ZIP_END_FOUND);
  EXPECT_EQ(walk.members.size(), kCopies);
}

TEST_F(ZipCentralHostile, RandomDamageNeverLeavesTheFile) {
  std::vector<ZipEntry> entries;
  for (int i = 0; i < 12; ++i) {
    entries.push_back({"M" + std::to_string(i) + ".BIN", std::string(static_cast<std::size_t>(i * 5), 'q')});
  }
  ZipOptions options;
  options.comment = "comment";
  const ZipImage image = build_zip(entries, options);
  std::mt19937 gen(99);
  for (int round = 0; round < 300; ++round) {
    std::string bytes = image.bytes;
    const int damage = 1 + static_cast<int>(gen() % 8);
    for (int d = 0; d < damage; ++d) {
      // Aim at the directory and the end record, where the reader looks.
      const std::size_t from = static_cast<std::size_t>(image.directory_offset);
      const std::size_t at = from + gen() % (bytes.size() - from);
      bytes[at] = static_cast<char>(gen() % 3 == 0 ? 0xFF : gen());
    }
    if (gen() % 4 == 0) bytes.resize(bytes.size() - gen() % 60);
    SCOPED_TRACE("round " + std::to_string(round));
    const ZipWalk walk = walk_zip_bytes(*this, bytes);
    EXPECT_LE(walk.members.size(), bytes.size() / 46);
  }
}

}  // namespace
}  // namespace vx::test
