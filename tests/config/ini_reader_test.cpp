/*
 * Checks which values ini_read_values returns for a section and key, by writing exact bytes to a
 * file and reading them through a real stream. The table of cases goes through the fixture's read,
 * which writes, opens, reads and closes for each case, so that a result depends on that case's
 * bytes alone. The later tests cover what short lines and a fresh stream cannot show: lines cut
 * into pieces of 79 characters, and several reads on one open stream.
 */
#include "config/ini_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_stream.h"
#include "tests/config/ini_fixture.h"

namespace vx {
namespace {

using test::crlf;
using test::IniFixture;
using Values = std::vector<std::string>;

class IniReader : public IniFixture {
 protected:
  Values read(std::string_view bytes, std::string_view section, std::string_view key) {
    write_bytes("TEST.INI", bytes);
    FileStream file;
    // EXPECT and not ASSERT, because an ASSERT macro returns without a value and would not compile
    // in a function that returns Values.
    EXPECT_EQ(file.open(dos("TEST.INI"), OpenMode::read, Share::deny_write, Translation::text),
              DosError::ok);
    Values values = ini_read_values(file, section, key);
    (void)file.close();
    return values;
  }
};

// An empty expected list means that no entry matched; a list of one empty string means that the
// key is there with nothing after its equals sign.
struct ReadCase {
  const char* name;
  std::string file;
  std::string section;
  std::string key;
  Values expected;
};

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

// Cases that follow the line rules one at a time.
std::vector<ReadCase> read_cases() {
  // The limits come in pairs, a length that is read and the next one that is not: 59 and 60 for a
  // value, 18 and 19 for a key. An entry over the limit is skipped, not cut, and the search goes
  // on, so "K=ok" is still returned. In "\x1aK" the K ends the hex escape; a letter from A to F
  // would become part of it.
  return {
      {"key needs its equals sign", crlf({"[S]", "EXTRA=1", "Ext=ZIP"}), "S", "Ext", {"ZIP"}},
      {"only a longer key", crlf({"[S]", "EXTRA=1"}), "S", "Ext", {}},
      {"trailing blanks trimmed", crlf({"[S]", "Work=C:\\TEMP  "}), "S", "Work", {"C:\\TEMP"}},
      {"blank before key is no entry", crlf({"[S]", " Work=C:\\TEMP"}), "S", "Work", {}},
      {"blank before equals is no entry", crlf({"[S]", "Work =C:\\TEMP"}), "S", "Work", {}},
      {"empty value", crlf({"[S]", "Work="}), "S", "Work", {""}},
      {"value after the first equals", crlf({"[S]", "P=-z <=x"}), "S", "P", {"-z <=x"}},
      {"tab stays in value", crlf({"[S]", "P=a\t"}), "S", "P", {"a\t"}},
      {"three values in file order", crlf({"[S]", "A=3", "B=x", "A=1", "a=2"}), "S", "A",
       {"3", "1", "2"}},
      {"key without regard to case", crlf({"[S]", "recurse=Yes"}), "S", "RECURSE", {"Yes"}},
      {"section without regard to case", crlf({"[vExTrEl]", "K=v"}), "VEXTREL", "K", {"v"}},
      {"first of two sections", crlf({"[S]", "K=first", "[S]", "K=second"}), "S", "K",
       {"first"}},
      {"section ends at next header", crlf({"[S]", "K=1", "[T]", "K=2"}), "S", "K", {"1"}},
      {"any line starting with [ ends it", crlf({"[S]", "K=1", "[", "K=2"}), "S", "K", {"1"}},
      {"lines before the first header", crlf({"K=0", "[S]", "K=1"}), "S", "K", {"1"}},
      {"no such section", crlf({"[T]", "K=1"}), "S", "K", {}},
      {"empty section at end", crlf({"[T]", "K=1", "[S]"}), "S", "K", {}},
      {"empty section before another", crlf({"[S]", "[T]", "K=1"}), "S", "K", {}},
      {"empty file", "", "S", "K", {}},
      {"longer name is another section", crlf({"[VextrelOld]", "K=old", "[Vextrel]", "K=new"}),
       "Vextrel", "K", {"new"}},
      {"LZH is not LZ", crlf({"[LZH]", "K=lzh", "[LZ]", "K=lz"}), "LZ", "K", {"lz"}},
      {"blanks before the bracket", crlf({"[S  ]", "K=1"}), "S", "K", {"1"}},
      {"text after the bracket", crlf({"[S] old", "K=1"}), "S", "K", {"1"}},
      {"header without bracket", crlf({"[S", "K=1"}), "S", "K", {"1"}},
      {"header without bracket, blanks", crlf({"[S  ", "K=1"}), "S", "K", {"1"}},
      {"LF line ends read the same", "[S]\nK=1\nK=2\n", "S", "K", {"1", "2"}},
      {"last line without line end", "[S]\r\nK=1", "S", "K", {"1"}},
      {"Ctrl-Z ends the file", "[S]\r\nK=1\r\n\x1aK=2\r\n", "S", "K", {"1"}},
      {"value of 59 characters", crlf({"[S]", "K=" + repeat('v', 59)}), "S", "K",
       {repeat('v', 59)}},
      {"value of 60 characters is passed over", crlf({"[S]", "K=" + repeat('v', 60), "K=ok"}),
       "S", "K", {"ok"}},
      {"key of 18 characters", crlf({"[S]", repeat('k', 18) + "=v"}), "S", repeat('k', 18),
       {"v"}},
      {"key of 19 characters is never read", crlf({"[S]", repeat('k', 19) + "=v"}), "S",
       repeat('k', 19), {}},
  };
}

TEST_F(IniReader, FollowsTheLineRules) {
  for (const ReadCase& c : read_cases()) {
    EXPECT_EQ(read(c.file, c.section, c.key), c.expected) << c.name;
  }
}

TEST_F(IniReader, LongLineIsReadAsPiecesOf79Characters) {
  // An 85-character line: the first 79 characters are one line, the last 6 another, and that
  // one is an entry of its own because it begins with the key and "=".
  const std::string line = "Note=" + repeat('n', 74) + "Ext=ab";
  // 5 characters of "Note=", 74 of n and 6 of "Ext=ab" make 85, so the cut after 79 falls just
  // before "Ext". One n more or less and the second piece would not begin with the key.
  ASSERT_EQ(line.size(), 85u);
  const std::string file = crlf({"[S]", line});
  EXPECT_EQ(read(file, "S", "Ext"), Values{"ab"});
  // The first piece holds 74 characters of value: more than a slot, so passed over.
  EXPECT_EQ(read(file, "S", "Note"), Values{});
}

TEST_F(IniReader, ContinuationPieceThatBeginsWithBracketEndsTheSection) {
  // The 79 x fill the first piece, so "[T]" starts the second and counts as a header: K=2 belongs
  // to T, and S keeps K=1 alone.
  const std::string file = crlf({"[S]", "K=1", repeat('x', 79) + "[T]", "K=2"});
  EXPECT_EQ(read(file, "S", "K"), Values{"1"});
  EXPECT_EQ(read(file, "T", "K"), Values{"2"});
}

TEST_F(IniReader, RewindsTheStreamItself) {
  write_bytes("TEST.INI", crlf({"[A]", "K=a", "[B]", "K=b"}));
  FileStream file;
  ASSERT_EQ(file.open(dos("TEST.INI"), OpenMode::read, Share::deny_write, Translation::text),
            DosError::ok);
  // B is read first because A stands above it: without a rewind the next read would not meet "[A]"
  // again.
  EXPECT_EQ(ini_read_values(file, "B", "K"), Values{"b"});
  // The stream now stands at the end; the next read starts from the top again.
  EXPECT_EQ(ini_read_values(file, "A", "K"), Values{"a"});
  EXPECT_EQ(ini_read_values(file, "B", "K"), Values{"b"});
  (void)file.close();
}

}  // namespace
}  // namespace vx
