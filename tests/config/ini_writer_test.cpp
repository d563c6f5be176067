/*
 * Runs the INI writers on files of the temporary drive and judges them by the bytes left on disk,
 * the return code (0 for done, 1 for refused or failed) and whether a temporary file remains. A
 * change is built as a copy under a temporary name, which then takes the place of the INI file, so
 * a failure at any step tested here leaves the old contents. Successful edits are listed in one
 * table; refusals and failures are tried with each writer from all_writers. Files persist between
 * the rounds of a test, so the loops set up their starting files again wherever a writer may have
 * changed them.
 */
#include "config/ini_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/ini_reader.h"
#include "platform/file_stream.h"
#include "tests/config/ini_fixture.h"

namespace vx {
namespace {

using test::crlf;
using test::IniFixture;
using Entries = std::vector<std::pair<std::string, std::string>>;

const std::string kIni = "MORVAINE.INI";
// The name the writers derive from kIni by putting "~" in place of its last character. The two
// constants must change together, or the checks for a leftover would look at the wrong file.
const std::string kTemp = "MORVAINE.IN~";

class IniWriter : public IniFixture {
 protected:
  std::string ini() const { return dos(kIni); }
  std::vector<std::string> values(std::string_view section, std::string_view key) {
    FileStream file;
    EXPECT_EQ(file.open(ini(), OpenMode::read, Share::deny_write, Translation::text),
              DosError::ok);
    auto result = ini_read_values(file, section, key);
    (void)file.close();
    return result;
  }
};

// after is compared byte for byte. It is built with CR LF line ends in each case, also where
// before has bare LF or lacks the last line end.
struct WriteCase {
  const char* name;
  std::optional<std::string> before;   // nullopt: no INI file
  std::function<int(const std::string& path)> change;
  std::string after;
};

// Deletion matches more loosely than reading does. Only as many characters as the argument has are
// compared, so key "Ext" also takes "EXTRA=1", and value "zip" takes both "ZIPX" and "ZIP" but not
// "ARJ". An empty value compares nothing and so fits any value, yet the line must have an equals
// sign: "A" stays. The value "*" drops that condition too, and with "*" as the key as well the
// header and the blank lines of the section go with it.
std::vector<WriteCase> write_cases() {
  // The last two cases follow from lines being handled in pieces of 79 characters. "[S]" with 90 h
  // is 93 long: the first piece is "[S]" and 76 h, the new entry goes right after it, and the
  // other 14 h become a line of their own. In the other case "[S]" is the tail of a line that
  // begins with 79 x; once that tail is dropped, the x have no line end left, and one must be
  // written or "[B]" would join them and stop being a header.
  return {
      {"delete key compares without the equals sign",
       crlf({"[S]", "EXTRA=1", "Ext=ZIP", "Other=1"}),
       [](const std::string& p) { return ini_delete_values(p, "S", "Ext", "*"); },
       crlf({"[S]", "Other=1"})},
      {"delete value compares its length only",
       crlf({"[S]", "Archiver=ZIPX", "Archiver=ZIP", "Archiver=ARJ"}),
       [](const std::string& p) { return ini_delete_values(p, "S", "Archiver", "zip"); },
       crlf({"[S]", "Archiver=ARJ"})},
      {"delete with an empty value takes every line of the key with an equals sign",
       crlf({"[S]", "A=1", "A=2", "A", "B=3"}),
       [](const std::string& p) { return ini_delete_values(p, "S", "A", ""); },
       crlf({"[S]", "A", "B=3"})},
      {"delete with value star takes the lines without an equals sign too",
       crlf({"[S]", "A=1", "A", "B=3"}),
       [](const std::string& p) { return ini_delete_values(p, "S", "A", "*"); },
       crlf({"[S]", "B=3"})},
      {"delete whole section keeps the rest",
       crlf({"; top", "[A]", "K=1", "[S]", "K=2", "", "[B]", "K=3"}),
       [](const std::string& p) { return ini_delete_values(p, "s", "*", "*"); },
       crlf({"; top", "[A]", "K=1", "[B]", "K=3"})},
      {"delete changes the first of two sections only",
       crlf({"[S]", "K=1", "[S]", "K=2"}),
       [](const std::string& p) { return ini_delete_values(p, "S", "K", "*"); },
       crlf({"[S]", "[S]", "K=2"})},
      {"delete of LZ leaves LZH",
       crlf({"[LZH]", "K=1", "[LZ]", "K=2", "[X]"}),
       [](const std::string& p) { return ini_delete_values(p, "LZ", "*", "*"); },
       crlf({"[LZH]", "K=1", "[X]"})},
      {"delete without a matching section copies the file",
       crlf({"top", "[A]", "K=1"}),
       [](const std::string& p) { return ini_delete_values(p, "S", "*", "*"); },
       crlf({"top", "[A]", "K=1"})},
      {"insert into a missing file writes two lines", std::nullopt,
       [](const std::string& p) { return ini_insert_value(p, "Vextrel", "Archiver", "ZIP"); },
       crlf({"[Vextrel]", "Archiver=ZIP"})},
      {"insert goes first in the section",
       crlf({"[A]", "K=1", "[S]", "K=old", "[B]"}),
       [](const std::string& p) { return ini_insert_value(p, "S", "K", "new"); },
       crlf({"[A]", "K=1", "[S]", "K=new", "K=old", "[B]"})},
      {"insert into the first of two sections",
       crlf({"[S]", "[S]"}),
       [](const std::string& p) { return ini_insert_value(p, "S", "K", "v"); },
       crlf({"[S]", "K=v", "[S]"})},
      {"insert of a missing section appends it",
       crlf({"top", "[A]", "K=1"}),
       [](const std::string& p) { return ini_insert_value(p, "S", "K", ""); },
       crlf({"top", "[A]", "K=1", "[S]", "K="})},
      {"insert after a last line without line end ends that line",
       "[A]\r\nK=1",
       [](const std::string& p) { return ini_insert_value(p, "S", "K", "2"); },
       crlf({"[A]", "K=1", "[S]", "K=2"})},
      {"insert of several entries keeps their order",
       crlf({"[S]", "Z=0"}),
       [](const std::string& p) { return ini_insert_values(p, "S", {{"A", "1"}, {"B", "2"}}); },
       crlf({"[S]", "A=1", "B=2", "Z=0"})},
      {"insert of no entries appends a missing header only",
       crlf({"[A]"}),
       [](const std::string& p) { return ini_insert_values(p, "S", {}); },
       crlf({"[A]", "[S]"})},
      {"insert of no entries into an existing section changes nothing",
       crlf({"[S]", "K=1"}),
       [](const std::string& p) { return ini_insert_values(p, "S", {}); },
       crlf({"[S]", "K=1"})},
      {"insert into Vextrel passes VextrelOld by",
       crlf({"[VextrelOld]", "K=1", "[Vextrel]"}),
       [](const std::string& p) { return ini_insert_value(p, "Vextrel", "K", "2"); },
       crlf({"[VextrelOld]", "K=1", "[Vextrel]", "K=2"})},
      {"LF line ends are written back as CR LF",
       "[A]\nK=1\n[S]\n",
       [](const std::string& p) { return ini_insert_value(p, "S", "K", "2"); },
       crlf({"[A]", "K=1", "[S]", "K=2"})},
      {"lines are copied exactly, blanks and tabs included",
       crlf({"  odd line\t ", "[S]", "K = spaced  ", "[T] x"}),
       [](const std::string& p) { return ini_insert_value(p, "T", "N", "1"); },
       crlf({"  odd line\t ", "[S]", "K = spaced  ", "[T] x", "N=1"})},
      {"long line is copied whole",
       crlf({"[S]", std::string(100, 'x'), "K=1"}),
       [](const std::string& p) { return ini_delete_values(p, "S", "K", "1"); },
       crlf({"[S]", std::string(100, 'x')})},
      {"insert after a header longer than a line piece starts a new line",
       crlf({"[S]" + std::string(90, 'h'), "K=1"}),
       [](const std::string& p) { return ini_insert_value(p, "S", "N", "2"); },
       crlf({"[S]" + std::string(76, 'h'), "N=2", std::string(14, 'h'), "K=1"})},
      {"dropping a piece that continues a kept line ends the kept line",
       crlf({"[A]", std::string(79, 'x') + "[S]", "K=1", "[B]"}),
       [](const std::string& p) { return ini_delete_values(p, "S", "*", "*"); },
       crlf({"[A]", std::string(79, 'x'), "[B]"})},
  };
}

TEST_F(IniWriter, ChangesTheFirstMatchingSection) {
  for (const WriteCase& c : write_cases()) {
    // Start without a file, so that the case with no INI file does not find the one left by the
    // case before it.
    std::filesystem::remove(host(kIni));
    if (c.before) write_bytes(kIni, *c.before);
    EXPECT_EQ(c.change(ini()), 0) << c.name;
    // read_bytes gives nullopt for a missing file, which is unequal to any text, so a lost INI
    // file fails here as well.
    EXPECT_EQ(read_bytes(kIni), c.after) << c.name;
    EXPECT_FALSE(exists(kTemp)) << c.name << ": the temporary file took the INI file's place";
  }
}

// With no INI file there is nothing to delete, and that counts as success. The empty copy is not
// moved into place, so no empty INI file appears.
TEST_F(IniWriter, DeleteOnMissingFileSucceedsAndLeavesAnEmptyTemporaryFile) {
  EXPECT_EQ(ini_delete_values(ini(), "Vextrel", "*", "*"), 0);
  EXPECT_FALSE(exists(kIni));
  // Compared with an empty string and not with nullopt: the temporary file must exist and hold no
  // bytes.
  EXPECT_EQ(read_bytes(kTemp), std::string());
  // The next writer deletes the leftover.
  EXPECT_EQ(ini_insert_value(ini(), "S", "K", "v"), 0);
  EXPECT_FALSE(exists(kTemp));
  EXPECT_EQ(read_bytes(kIni), crlf({"[S]", "K=v"}));
}

// An insert puts its entry directly below the header, so a later one stands above an earlier one.
// A caller that wants entries in a given order passes them together to ini_insert_values.
TEST_F(IniWriter, ValuesInsertedOneAfterAnotherReadBackReversed) {
  ASSERT_EQ(ini_insert_value(ini(), "S", "A", "1"), 0);
  ASSERT_EQ(ini_insert_value(ini(), "S", "A", "2"), 0);
  EXPECT_EQ(read_bytes(kIni), crlf({"[S]", "A=2", "A=1"}));
  // The extra parentheses keep the macro from taking the comma between the two strings as the end
  // of its argument.
  EXPECT_EQ(values("S", "A"), (std::vector<std::string>{"2", "1"}));
}

TEST_F(IniWriter, LeftoverTemporaryFileIsReplaced) {
  write_bytes(kIni, crlf({"[S]"}));
  // The stale text is longer than the 10 bytes that replace it, so writing over it without
  // emptying the file first would leave a tail that the comparison below finds.
  write_bytes(kTemp, "stale contents of an earlier run\r\n");
  EXPECT_EQ(ini_insert_value(ini(), "S", "K", "v"), 0);
  EXPECT_EQ(read_bytes(kIni), crlf({"[S]", "K=v"}));
  EXPECT_FALSE(exists(kTemp));
}

TEST_F(IniWriter, TemporaryNameReplacesTheLastCharacter) {
  const std::string before = crlf({"[S]"});
  write_bytes("SETUP.CFG", before);
  // This file shows which name was used: it disappears only if the writer worked under
  // "SETUP.CF~". A name fixed to the main INI file, or an added extension, would leave it in
  // place.
  write_bytes("SETUP.CF~", "stale");
  EXPECT_EQ(ini_insert_value(dos("SETUP.CFG"), "S", "K", "v"), 0);
  EXPECT_EQ(read_bytes("SETUP.CFG"), crlf({"[S]", "K=v"}));
  EXPECT_FALSE(exists("SETUP.CF~"));
}

// Every writer, for the failure tests.
std::vector<std::pair<const char*, std::function<int(const std::string&)>>> all_writers() {
  // Each entry would really change a file that holds "[S]" and "K=old", so an unchanged file
  // proves a refusal. The third one names section T, which the files of these tests lack, and so
  // takes the path that appends a new section.
  return {
      {"delete", [](const std::string& p) { return ini_delete_values(p, "S", "K", "*"); }},
      {"insert", [](const std::string& p) { return ini_insert_value(p, "S", "K", "new"); }},
      {"insert values",
       [](const std::string& p) { return ini_insert_values(p, "T", {{"A", "1"}, {"B", "2"}}); }},
  };
}

TEST_F(IniWriter, ReadOnlyIniFileRefusesEveryChange) {
  const std::string before = crlf({"[S]", "K=old"});
  for (const auto& [name, writer] : all_writers()) {
    std::filesystem::remove(host(kIni));
    std::filesystem::remove(host(kTemp));
    write_bytes(kIni, before);
    make_read_only(kIni);
    EXPECT_EQ(writer(ini()), 1) << name;
    EXPECT_EQ(read_bytes(kIni), before) << name;
    // Write permission comes back so that the next round can set up the file again.
    std::filesystem::permissions(host(kIni), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
  }
}

TEST_F(IniWriter, ARefusedReplacementLeavesNoTemporaryFile) {
  // A read-only INI file can be read and copied, but refuses to be replaced: the temporary
  // file written in full is of no use then, and it is the writer's own.
  const std::string before = crlf({"[S]", "K=old"});
  for (const auto& [name, writer] : all_writers()) {
    write_bytes(kIni, before);
    make_read_only(kIni);
    EXPECT_EQ(writer(ini()), 1) << name;
    EXPECT_EQ(read_bytes(kIni), before) << name;
    // Unlike the test above, this one looks for the copy itself: the writer has to remove it after
    // the replacement was refused.
    EXPECT_FALSE(exists(kTemp)) << name;
    std::filesystem::permissions(host(kIni), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
  }
}

// A leftover is normally deleted and written anew. One that cannot be replaced must stop the
// writer before it touches the INI file, and both files keep their bytes.
TEST_F(IniWriter, ReadOnlyLeftoverTemporaryFileFails) {
  const std::string before = crlf({"[S]", "K=old"});
  for (const auto& [name, writer] : all_writers()) {
    write_bytes(kIni, before);
    write_bytes(kTemp, "read-only leftover");
    make_read_only(kTemp);
    EXPECT_EQ(writer(ini()), 1) << name;
    EXPECT_EQ(read_bytes(kIni), before) << name;
    EXPECT_EQ(read_bytes(kTemp), "read-only leftover") << name;
    std::filesystem::permissions(host(kTemp), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    std::filesystem::remove(host(kTemp));
  }
}

// A Ctrl-Z ends a text file: what comes after it is seen by no reader and would be lost by a
// rewrite. After it, line ends are harmless (a DOS editor leaves "\x1a" or "\x1a\r\n" at the
// end); anything else is a stray Ctrl-Z, which every writer refuses.
TEST_F(IniWriter, AStrayCtrlZIsRefusedAndOneAtTheEndIsHarmless) {
  const std::string head = crlf({"[S]", "K=old"});
  // The flag says whether the Ctrl-Z is a stray one. CR and LF may follow it in any number and
  // order; a blank, a tab or a second Ctrl-Z already makes it stray. In the last case the
  // offending "x" comes after 5000 semicolons, the Ctrl-Z and 5000 line feeds, at offset 10001, so
  // the check has to read on to the end of the file.
  const std::pair<std::string, bool> cases[] = {
      {head, false},
      {head + "\x1a", false},
      {head + "\x1a\r\n", false},
      {head + "\x1a\n\r\n\r", false},
      {"[S]\r\nK=old\x1a", false},
      {std::string(5000, ';') + "\r\n" + head + "\x1a", false},
      {head + "\x1a[Morvaine]\r\nVersion=2.10\r\n", true},
      {"[Paths]\r\nA=1\r\n\x1a\r\n[Morvaine]\r\nVersion=2.10\r\nPlugins=OTHERCHK\r\n", true},
      {head + "\x1a ", true},
      {head + "\x1a\x1a", true},
      {head + "\x1a\r\n\t", true},
      {std::string(5000, ';') + "\x1a" + std::string(5000, '\n') + "x", true},
  };
  int number = 0;
  for (const auto& [before, stray] : cases) {
    // The cases have no names, so a failure is reported by its position in the list, counted from
    // 1.
    const std::string label = ", case " + std::to_string(++number);
    write_bytes(kIni, before);
    EXPECT_EQ(ini_has_stray_ctrl_z(ini()), stray) << label;
    for (const auto& [name, writer] : all_writers()) {
      // Written again for each writer, because the one before it has changed the file wherever the
      // Ctrl-Z was harmless.
      write_bytes(kIni, before);
      const int result = writer(ini());
      EXPECT_EQ(result, stray ? 1 : 0) << name << label;
      if (stray) {
        EXPECT_EQ(read_bytes(kIni), before) << name << label;
      } else {
        // A harmless Ctrl-Z is not carried over into the new file. If it were, an appended section
        // would stand behind it, where no reader looks.
        EXPECT_EQ(read_bytes(kIni)->find('\x1a'), std::string::npos) << name << label;
      }
      EXPECT_FALSE(exists(kTemp)) << name << label;
    }
  }
  // A missing file has nothing stray in it; otherwise an insert could not create the INI file.
  EXPECT_FALSE(ini_has_stray_ctrl_z(dos("MISSING.INI")));
}

TEST_F(IniWriter, SecondWriterFailsWhileTheTemporaryFileIsHeld) {
  const std::string before = crlf({"[S]", "K=old"});
  write_bytes(kIni, before);
  FileStream held;   // a writer of another process in the middle of its copy
  // Opened under the temporary name and shared with nobody, so that a writer can neither remove it
  // nor write to it.
  ASSERT_EQ(held.open(dos(kTemp), OpenMode::create, Share::deny_read_write, Translation::text),
            DosError::ok);
  for (const auto& [name, writer] : all_writers()) {
    EXPECT_EQ(writer(ini()), 1) << name;
    EXPECT_EQ(read_bytes(kIni), before) << name;
    // A writer may clean up only a temporary file it created itself, so failing here must not
    // delete this one.
    EXPECT_TRUE(exists(kTemp)) << name << ": the other writer's file stays";
  }
  (void)held.close();
}

TEST_F(IniWriter, IniFileHeldByAnotherProgramIsNeverReplaced) {
  // An INI file that cannot be opened but exists must not be taken for a missing one: the
  // insert would replace it by a file of one section.
  const std::string before = crlf({"[Morvaine]", "Version=2.10", "[S]", "K=old"});
  write_bytes(kIni, before);
  FileStream held;
  // Denying both reading and writing makes the writer's own open fail although the file is there.
  ASSERT_EQ(held.open(ini(), OpenMode::update, Share::deny_read_write), DosError::ok);
  for (const auto& [name, writer] : all_writers()) {
    EXPECT_EQ(writer(ini()), 1) << name;
    EXPECT_EQ(read_bytes(kIni), before) << name;
    EXPECT_FALSE(exists(kTemp)) << name << ": nothing was written";
  }
  (void)held.close();
}

// This holds because the new contents arrive as another file under the same name. A writer that
// changed the INI file in place would alter what the open stream reads.
TEST_F(IniWriter, ReaderKeepsSeeingTheOldFileWhileAWriterRuns) {
  write_bytes(kIni, crlf({"[S]", "K=old"}));
  FileStream reader;
  ASSERT_EQ(reader.open(ini(), OpenMode::read, Share::deny_write, Translation::text),
            DosError::ok);
  // A reader holding deny-write does not keep a writer from copying (both only read the INI).
  EXPECT_EQ(ini_insert_value(ini(), "S", "K", "new"), 0);
  // The first read on this stream happens after the insert has finished, and it still gives the
  // old value alone.
  EXPECT_EQ(ini_read_values(reader, "S", "K"), std::vector<std::string>{"old"});
  (void)reader.close();
  // A fresh open goes by the name and so finds the new file.
  EXPECT_EQ(values("S", "K"), (std::vector<std::string>{"new", "old"}));
}

// change is handed the path of the usual INI file; the cases about bad paths ignore it and use
// their own.
struct RefusedCase {
  const char* name;
  std::function<int(const std::string& path)> change;
};

TEST_F(IniWriter, RefusesWhatTheFileCannotHold) {
  const std::string before = crlf({"[S]", "K=1"});
  // 3 characters of drive, 53 of D and 4 of extension make 60, one more than the longest path
  // accepted below.
  const std::string long_path = "C:\\" + std::string(53, 'D') + ".INI";   // 60 characters
  ASSERT_EQ(long_path.size(), 60u);
  // Each text here would break the file or could not be read back as given. "v\n[Vextrel]" would
  // start a new section, "[K=v" would count as a header, and key "K=X" with value "v" would come
  // back as K with the value "X=v". The lengths are each one above the limit: a section of 77 and
  // its two brackets fill the 79 characters of one piece, so 78 would push the closing bracket
  // into the next.
  const std::vector<RefusedCase> cases = {
      {"path of 60 characters",
       [&](const std::string&) { return ini_insert_value(long_path, "S", "K", "v"); }},
      {"path ending in ~",
       [&](const std::string&) { return ini_insert_value(dos(kTemp), "S", "K", "v"); }},
      {"empty path", [](const std::string&) { return ini_insert_value("", "S", "K", "v"); }},
      {"key of 19 characters",
       [](const std::string& p) { return ini_insert_value(p, "S", std::string(19, 'k'), "v"); }},
      {"value of 60 characters",
       [](const std::string& p) { return ini_insert_value(p, "S", "K", std::string(60, 'v')); }},
      {"section of 78 characters",
       [](const std::string& p) { return ini_insert_value(p, std::string(78, 's'), "K", "v"); }},
      {"line feed in a value",
       [](const std::string& p) { return ini_insert_value(p, "S", "K", "v\n[Vextrel]"); }},
      {"carriage return in a key",
       [](const std::string& p) { return ini_insert_value(p, "S", "K\r", "v"); }},
      {"Ctrl-Z in a value",
       [](const std::string& p) { return ini_insert_value(p, "S", "K", "v\x1a"); }},
      {"NUL in a section",
       [](const std::string& p) {
         // The length is given because the literal alone would end at its NUL, leaving the valid
         // section name "S".
         return ini_insert_value(p, std::string("S\0T", 3), "K", "v");
       }},
      {"equals sign in a key",
       [](const std::string& p) { return ini_insert_value(p, "S", "K=X", "v"); }},
      {"key beginning with [",
       [](const std::string& p) { return ini_insert_value(p, "S", "[K", "v"); }},
      {"empty key", [](const std::string& p) { return ini_insert_value(p, "S", "", "v"); }},
      {"one bad entry among good ones",
       [](const std::string& p) {
         // Entries are accepted or refused together: the good "A=1" must not reach the file
         // either.
         return ini_insert_values(p, "S", {{"A", "1"}, {"B", std::string(60, 'v')}});
       }},
      {"delete with a line feed in the section",
       [](const std::string& p) { return ini_delete_values(p, "S\n", "*", "*"); }},
      {"delete with a key of 19 characters",
       [](const std::string& p) { return ini_delete_values(p, "S", std::string(19, 'k'), "*"); }},
  };
  for (const RefusedCase& c : cases) {
    write_bytes(kIni, before);
    EXPECT_EQ(c.change(ini()), 1) << c.name;
    EXPECT_EQ(read_bytes(kIni), before) << c.name;
    // For the path ending in "~" this is the target itself, which must not be created.
    EXPECT_FALSE(exists(kTemp)) << c.name;
  }
}

// The counterpart of the refusals: each text has exactly its greatest length. Reading the value
// back shows that reader and writer agree on the limits; with a lower limit in the reader, an
// entry could be written that no one can read.
TEST_F(IniWriter, AcceptsTheLongestAllowedTexts) {
  const std::string key(18, 'k');
  const std::string value(59, 'v');
  const std::string section(77, 's');
  // The extension has two letters here, which gives 3 + 53 + 3 = 59.
  const std::string path = "C:\\" + std::string(53, 'D') + ".IN";   // 59 characters
  ASSERT_EQ(path.size(), 59u);
  ASSERT_EQ(ini_insert_value(path, section, key, value), 0);
  FileStream file;
  ASSERT_EQ(file.open(path, OpenMode::read, Share::deny_write, Translation::text), DosError::ok);
  EXPECT_EQ(ini_read_values(file, section, key), std::vector<std::string>{value});
  (void)file.close();
}

}  // namespace
}  // namespace vx
