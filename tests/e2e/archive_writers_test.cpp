// The LZH and RAR test writers, checked against the real readers: what lhasa, unar, 7-Zip
// and libarchive extract from the written archives must be the members' bytes, and the
// CRC fields must be the ones those readers check.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iomanip>
#include <sstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/archive_writers.h"
#include "tests/support/docs_golden.h"
#include "tests/support/host_sandbox.h"
#include "tests/support/zip_builder.h"

namespace vx::test {
namespace {

namespace fs = std::filesystem;

// Holds each byte value once, in order from 0 to 255, so NUL, CR, LF and 0x1A are all in it and a
// reader that treated a member as text would show up. The counter is an int because an 8-bit one
// could never reach 256.
std::string all_bytes() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  return bytes;
}

std::string lower(std::string text) {
  // The lambda takes an unsigned char because std::tolower is undefined for negative values, which
  // a plain char of 0x80 and above may have.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Every regular file under `dir`, by its relative path in lower case (lhasa lowercases
// all-uppercase DOS names), with its bytes.
std::map<std::string, std::string> extracted_files(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) {
      // Directories leave no entry, so an empty one goes unnoticed by the comparisons. Two names
      // that differ only in case share one key, and the one visited later wins.
      files[lower(fs::relative(entry.path(), dir).string())] = read_host_file(entry.path());
    }
  }
  return files;
}

// The members' expected files: names with "\" as "/", in lower case.
template <typename Member>
std::map<std::string, std::string> expected_files(const std::vector<Member>& members) {
  std::map<std::string, std::string> files;
  for (const Member& m : members) {
    std::string name = m.name;
    // Together with the lower-casing this gives the same keys as extracted_files, so the two maps
    // can be compared with ==: "DOCS\GUIDE.TXT" becomes "docs/guide.txt".
    std::replace(name.begin(), name.end(), '\\', '/');
    files[lower(name)] = m.data;
  }
  return files;
}

// The name goes into both the failure messages and the scratch file names. The command is a plain
// function pointer, so a lambda given for it must capture nothing.
struct Reader {
  const char* name;
  // Builds the command line that extracts `archive` into `out` (which exists).
  std::vector<std::string> (*command)(const std::string& archive, const std::string& out);
};

// The output directory belongs to the option word itself (w=DIR), so it must stay in the same
// argument.
const Reader kLhasa{"lhasa", [](const std::string& a, const std::string& o) {
  return std::vector<std::string>{"lhasa", "xfq2w=" + o, a}; }};
// -D keeps unar from making an enclosing directory of its own, which would put an extra component
// before the relative paths and break the comparison.
const Reader kUnar{"unar", [](const std::string& a, const std::string& o) {
  return std::vector<std::string>{"unar", "-q", "-D", "-o", o, a}; }};
// 7-Zip takes the directory joined to -o, with no blank between; -y answers its questions, so a
// run cannot stop at a prompt.
const Reader kSevenZip{"7zz", [](const std::string& a, const std::string& o) {
  return std::vector<std::string>{"7zz", "x", "-y", "-bd", "-o" + o, a}; }};
// bsdtar changes into the -C directory before it extracts, so the directory must exist by then.
const Reader kBsdtar{"bsdtar", [](const std::string& a, const std::string& o) {
  return std::vector<std::string>{"bsdtar", "-x", "-f", a, "-C", o}; }};

// Writes the archive, extracts it with the reader and returns what came out.
RunResult extract(const HostSandbox& box, const Reader& reader, const std::string& bytes,
                  const std::string& suffix, std::map<std::string, std::string>& files) {
  // The counter lives as long as the process, so each call gets its own names, such as lhasa1.lzh
  // and lhasa1.out, and never finds files that an earlier extraction left.
  static int serial = 0;
  const std::string tag = reader.name + std::to_string(++serial);
  const fs::path archive = box.tree() / (tag + suffix);
  const fs::path out = box.tree() / (tag + ".out");
  write_host_file(archive, bytes);
  fs::create_directories(out);
  RunResult result = box.run(reader.command(archive.string(), out.string()));
  // Read whatever the exit status was, so a caller can look at what a failed run left behind. The
  // map is replaced as a whole and may be reused between calls.
  files = extracted_files(out);
  return result;
}

struct LzhCase {
  const char* label;
  std::vector<LzhMember> members;
};

std::vector<LzhCase> lzh_cases() {
  std::vector<LzhCase> cases;
  cases.push_back({"level 0, DOS names with backslash",
                   {{"README.TXT", "Read me first.\r\n"}, {"DOCS\\GUIDE.TXT", "Guide\r\n"},
                    {"DOCS\\DEEP\\NOTE.TXT", "deep"}}});
  cases.push_back({"level 1, mixed case, binary and empty members",
                   {{"Mixed.Case", "text", 1}, {"bin/all.bin", all_bytes(), 1},
                    {"empty.txt", "", 1}}});
  // The third argument is the header level. The other member of this case leaves it out and gets
  // level 0, so one archive holds headers of both levels.
  LzhMember unix_member("unix/mode.txt", "mode", 1);
  unix_member.os = 'U';
  // The octal mode includes the file type: 0100000 marks a regular file, 0644 its permissions.
  unix_member.unix_mode = 0100644;
  cases.push_back({"level 1 with a Unix permission extension", {unix_member, {"A.TXT", "a"}}});
  return cases;
}

// The hex lines of the block marked "golden: NAME" in docs/dearchivers.md.
std::string golden_from_docs(const std::string& name) {
  // The path starts from the source directory fixed at build time, so the page is found whatever
  // directory the test runs in.
  return golden_from_page(std::string(VX_SOURCE_DIR) + "/docs/dearchivers.md", name);
}

// Gives sixteen bytes a row after a four-digit hex offset: 18 bytes make the rows "0000:" and
// "0010:", the second with two bytes. No newline follows the last row.
std::string hex_dump(const std::string& bytes) {
  std::ostringstream out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 16 == 0) out << (i ? "\n" : "") << std::hex << std::setw(4) << std::setfill('0') << i << ":";
    // setw holds for one output only and is set again for each byte. The inner cast to unsigned
    // char comes first, or a negative char such as 0xBB would print as ffffffbb.
    out << " " << std::hex << std::setw(2) << std::setfill('0')
        << static_cast<unsigned>(static_cast<unsigned char>(bytes[i]));
  }
  return out.str();
}

TEST(LzhWriter, WorkedExampleOfTheDocsPage) {
  const std::string golden = golden_from_docs("lzh-one-member");
  // 2 bytes of size and sum, 22 fixed, 5 of name, 4 of data and the end byte make 34. The
  // assertion stops the test before a wrongly read page is compared.
  ASSERT_EQ(golden.size(), 34u);
  const std::string written = build_lzh({LzhMember("A.TXT", "Hi\r\n")});
  EXPECT_EQ(written, golden) << "written:\n" << hex_dump(written);
}

TEST(RarWriter, WorkedExampleOfTheDocsPage) {
  const std::string golden = golden_from_docs("rar-one-member");
  // 7 bytes of signature, 13 of archive header, 32 fixed in the file header, 5 of name, 4 of data
  // and 7 of end block make 68.
  ASSERT_EQ(golden.size(), 68u);
  const std::string written = build_rar({RarMember("A.TXT", "Hi\r\n")}).bytes;
  EXPECT_EQ(written, golden) << "written:\n" << hex_dump(written);
}

TEST(LzhWriter, Crc16KnownAnswers) {
  // The CRC-16/ARC check value of "123456789", and of nothing.
  EXPECT_EQ(reference_crc16("123456789"), 0xBB3D);
  // This CRC starts at zero and has no final inversion, so empty input leaves zero.
  EXPECT_EQ(reference_crc16(""), 0x0000);
}

TEST(LzhWriter, ReadersExtractTheMembersBytes) {
  HostSandbox box;
  for (const LzhCase& c : lzh_cases()) {
    const std::string bytes = build_lzh(c.members);
    for (const Reader* reader : {&kLhasa, &kSevenZip, &kBsdtar}) {
      std::map<std::string, std::string> files;
      const RunResult run = extract(box, *reader, bytes, ".lzh", files);
      // Status and contents are separate expectations, so one reader's failure still lets the
      // remaining readers and cases run.
      EXPECT_EQ(run.status, 0) << c.label << " with " << reader->name << ": " << run.output;
      EXPECT_EQ(files, expected_files(c.members)) << c.label << " with " << reader->name;
    }
  }
}

TEST(LzhWriter, ReadersCheckTheDataCrcAndHeaderSum) {
  HostSandbox box;
  LzhMember bad_crc("A.TXT", "hello");
  // Flipping one bit guarantees a different CRC while the data stays intact, so only the reader's
  // CRC check can object.
  bad_crc.crc = static_cast<std::uint16_t>(reference_crc16("hello") ^ 1);
  std::map<std::string, std::string> files;
  EXPECT_NE(extract(box, kLhasa, build_lzh({bad_crc}), ".lzh", files).status, 0);
  EXPECT_NE(extract(box, kSevenZip, build_lzh({bad_crc}), ".lzh", files).status, 0);

  // lhasa stops quietly at a header whose byte-sum is wrong; 7-Zip reports it.
  LzhMember bad_sum("A.TXT", "hello");
  const std::string good = build_lzh({LzhMember("A.TXT", "hello")});
  // The sum is taken from a good archive of the same member, at offset 1. The cast wraps 0xFF + 1
  // to 0, so the result always differs from the right one.
  bad_sum.checksum = static_cast<std::uint8_t>(static_cast<unsigned char>(good[1]) + 1);
  EXPECT_NE(extract(box, kSevenZip, build_lzh({bad_sum}), ".lzh", files).status, 0);
  // Either a failing status or an empty directory will do; what must not happen is success with a
  // file extracted. The || makes sure the extraction has filled the map before it is looked at.
  EXPECT_TRUE(extract(box, kLhasa, build_lzh({bad_sum}), ".lzh", files).status != 0 ||
              files.empty());
}

TEST(LzhWriter, HeaderFieldsSitWhereTheFormatHasThem) {
  const std::string bytes = build_lzh({LzhMember("AB.TXT", "xyz")});
  ASSERT_EQ(bytes.size(), 2u + 22u + 6u + 3u + 1u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 22u + 6u);     // header size after 2 bytes
  unsigned sum = 0;
  // The sum covers everything after the first two bytes, name and data CRC included, and keeps its
  // low 8 bits: 0x4C5 would be stored as 0xC5.
  for (std::size_t i = 2; i < 2u + 22u + 6u; ++i) sum += static_cast<unsigned char>(bytes[i]);
  EXPECT_EQ(static_cast<unsigned char>(bytes[1]), sum & 0xFF);
  EXPECT_EQ(bytes.substr(2, 5), "-lh0-");
  EXPECT_EQ(bytes.substr(22, 6), "AB.TXT");
  // The CRC follows the name, at 22 + 6 = 28, low byte first: the bytes 3D BB would read as
  // 0xBB3D.
  const std::uint16_t crc = static_cast<std::uint16_t>(
      static_cast<unsigned char>(bytes[28]) | (static_cast<unsigned char>(bytes[29]) << 8));
  EXPECT_EQ(crc, reference_crc16("xyz"));
  EXPECT_EQ(bytes.substr(30, 3), "xyz");
  // A zero where the next header's size would stand ends the archive.
  EXPECT_EQ(bytes.back(), '\0');
}

struct RarCase {
  const char* label;
  std::vector<RarMember> members;
};

std::vector<RarCase> rar_cases() {
  std::vector<RarCase> cases;
  cases.push_back({"DOS names with backslash",
                   {{"README.TXT", "Read me first.\r\n"}, {"DOCS\\GUIDE.TXT", "Guide\r\n"},
                    {"DOCS\\DEEP\\NOTE.TXT", "deep"}}});
  RarMember unix_file("UNIX\\file.bin", all_bytes());
  // Host system 3 is Unix in RAR, which makes the attributes a Unix mode instead of DOS attribute
  // bits.
  unix_file.host_os = 3;
  unix_file.attributes = 0100644;
  cases.push_back({"binary, empty and Unix members",
                   {unix_file, {"EMPTY.TXT", ""}, {"Mixed Case.txt", "text"}}});
  return cases;
}

TEST(RarWriter, ReadersExtractTheMembersBytes) {
  HostSandbox box;
  for (const RarCase& c : rar_cases()) {
    const std::string bytes = build_rar(c.members).bytes;
    for (const Reader* reader : {&kUnar, &kBsdtar}) {
      std::map<std::string, std::string> files;
      const RunResult run = extract(box, *reader, bytes, ".rar", files);
      EXPECT_EQ(run.status, 0) << c.label << " with " << reader->name << ": " << run.output;
      EXPECT_EQ(files, expected_files(c.members)) << c.label << " with " << reader->name;
    }
  }
}

TEST(RarWriter, DirectoryEntriesBecomeDirectories) {
  HostSandbox box;
  RarMember dir("DOCS", "");
  dir.directory = true;
  // The DOS attribute bit for a directory.
  dir.attributes = 0x10;
  const std::string bytes = build_rar({dir, {"DOCS\\A.TXT", "a"}}).bytes;
  std::map<std::string, std::string> files;
  ASSERT_EQ(extract(box, kUnar, bytes, ".rar", files).status, 0);
  // The directory shows only through the key of the file below it, since extracted_files lists
  // regular files alone.
  EXPECT_EQ(files, (std::map<std::string, std::string>{{"docs/a.txt", "a"}}));
}

TEST(RarWriter, ReadersCheckTheDataAndHeaderCrcs) {
  HostSandbox box;
  std::map<std::string, std::string> files;
  RarMember bad_data("A.TXT", "hello");
  bad_data.crc = reference_crc32("hello") ^ 1u;
  EXPECT_NE(extract(box, kUnar, build_rar({bad_data}).bytes, ".rar", files).status, 0);

  // unar passes over a damaged header; libarchive checks it.
  RarMember bad_header("A.TXT", "hello");
  const RarImage good = build_rar({RarMember("A.TXT", "hello")});
  // The recorded offset is where the file header begins, and its first two bytes are the header's
  // own CRC, low byte first.
  const std::size_t at = good.header_offsets[0];
  const auto stored = static_cast<std::uint16_t>(static_cast<unsigned char>(good.bytes[at]) |
                                                 (static_cast<unsigned char>(good.bytes[at + 1]) << 8));
  // Changes one bit in each byte of the CRC: 0x1234 would become 0x1335.
  bad_header.header_crc = static_cast<std::uint16_t>(stored ^ 0x0101);
  write_host_file(box.tree() / "bad_header.rar", build_rar({bad_header}).bytes);
  // Listing is enough here, because it has to read the headers.
  EXPECT_NE(box.run({"bsdtar", "-tf", (box.tree() / "bad_header.rar").string()}).status, 0);
  write_host_file(box.tree() / "good.rar", good.bytes);
  // The counterpart: the same member with its right CRC lists without error, so the failure above
  // comes from the header CRC and not from the rest of the archive.
  EXPECT_EQ(box.run({"bsdtar", "-tf", (box.tree() / "good.rar").string()}).status, 0);
}

TEST(RarWriter, BlocksSitWhereTheFormatHasThem) {
  const RarImage image = build_rar({RarMember("AB.TXT", "xyz")});
  const std::string& b = image.bytes;
  // The length is given because the signature ends in a NUL, which would otherwise cut the string
  // to six bytes.
  EXPECT_EQ(b.substr(0, 7), std::string("Rar!\x1A\x07\x00", 7));
  // A block starts with a two-byte CRC and then its type, so after the 7-byte signature the type
  // is at 9.
  EXPECT_EQ(static_cast<unsigned char>(b[9]), 0x73);         // archive header type
  ASSERT_EQ(image.header_offsets.size(), 1u);
  EXPECT_EQ(image.header_offsets[0], 7u + 13u);
  const std::size_t h = image.header_offsets[0];
  EXPECT_EQ(static_cast<unsigned char>(b[h + 2]), 0x74);     // file header type
  EXPECT_EQ(static_cast<unsigned char>(b[h + 25]), 0x30);    // stored
  EXPECT_EQ(b.substr(h + 32, 6), "AB.TXT");
  // The data follows the name directly: 20 + 32 + 6 = 58.
  EXPECT_EQ(image.data_offsets[0], h + 32 + 6);
  EXPECT_EQ(b.substr(image.data_offsets[0], 3), "xyz");
  // The end block is 7 bytes long with its type at offset 2, hence 5 from the end.
  EXPECT_EQ(static_cast<unsigned char>(b[b.size() - 5]), 0x7B);   // end of archive
}

}  // namespace
}  // namespace vx::test
