/*
 * Checks how load_config merges MORVAINE.INI into a DupeConfig the caller already holds: which
 * fields a load replaces, which it leaves alone, and when it returns 1 with the record unchanged.
 * The tests start from filled() or a default record, usually write the file through the fixture,
 * load it and compare single fields or the whole record. What the record held before matters,
 * because an absent or unusable value leaves the old one showing. Archiver definitions take two
 * steps: Archiver lines in [Vextrel] give the extensions, and each extension names the section
 * that holds the remaining keys.
 */
#include "config/dupe_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_stream.h"
#include "tests/config/ini_fixture.h"

namespace vx {
namespace {

using test::crlf;

// A record with every field set, to see which ones a load replaces.
DupeConfig filled() {
  DupeConfig config;
  config.Version = "before";
  config.Work = "C:\\BEFORE";
  config.Recurse = true;
  config.LogDupes = true;
  config.LogUploads = true;
  config.PercentEXE = 11;
  config.PercentALL = 22;
  config.archiver_count = 3;
  // All slots are filled although archiver_count is 3, so a test can see whether a load touches
  // slots past the count. The slot number in each text, such as arc0 or dearc1, shows a value that
  // landed in the wrong slot or field.
  for (std::size_t i = 0; i < MAX_ARCHIVERS; ++i) {
    ArchiverDef& d = config.archivers[i];
    const std::string n = std::to_string(i);
    d = {"name" + n, "ex" + n, "dearc" + n, "arc" + n, "dc" + n, "ac" + n, "cc" + n, "fc" + n,
         "dp" + n, "ap" + n, "cp" + n, "fp" + n};
  }
  config.exe_ext_count = 1;
  config.EXEExt.fill("OLD");
  return config;
}

class LoadConfig : public test::IniFixture {
 protected:
  std::string ini() const { return dos("MORVAINE.INI"); }
  // Loads `lines` (CR LF joined) into `config`, returning load_config's result.
  int load(std::initializer_list<std::string_view> lines, DupeConfig& config) {
    // The record is not cleared first: whatever the caller put in config shows through wherever
    // these lines give no usable value.
    write_bytes("MORVAINE.INI", crlf(lines));
    return load_config(ini(), config);
  }
};

TEST_F(LoadConfig, MissingFileChangesNothing) {
  DupeConfig config = filled();
  EXPECT_EQ(load_config(ini(), config), 1);
  EXPECT_EQ(config, filled());
}

// Without a usable Version nothing else is stored, even when Work or Archiver is there to read.
// Only the first section of a name is searched, so a Version in a second [Vextrel] is not found.
// "Vextrel 1.0 beta" has 16 characters, and the field takes 14.
TEST_F(LoadConfig, NoUsableVersionChangesNothing) {
  const std::vector<std::pair<const char*, std::vector<std::string>>> files = {
      {"no Vextrel section", {"[Other]", "Version=Vextrel 1.0", "Work=C:\\W"}},
      {"no Version key", {"[Vextrel]", "Work=C:\\W", "Recurse=Yes", "Archiver=ZIP"}},
      {"Version in a later section of the same name",
       {"[Vextrel]", "Work=C:\\W", "[Vextrel]", "Version=Vextrel 1.0"}},
      {"Version too long for its field", {"[Vextrel]", "Version=Vextrel 1.0 beta", "Work=C:\\W"}},
  };
  for (const auto& [name, lines] : files) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    write_bytes("MORVAINE.INI", bytes);
    DupeConfig config = filled();
    EXPECT_EQ(load_config(ini(), config), 1) << name;
    EXPECT_EQ(config, filled()) << name;
  }
}

TEST_F(LoadConfig, FileHeldExclusivelyCannotBeRead) {
  write_bytes("MORVAINE.INI", crlf({"[Vextrel]", "Version=Vextrel 1.0"}));
  FileStream held;
  // Must stay open across load_config. The contents are valid, so the deny mode is the only cause
  // of the 1.
  ASSERT_EQ(held.open(ini(), OpenMode::update, Share::deny_read_write), DosError::ok);
  DupeConfig config = filled();
  EXPECT_EQ(load_config(ini(), config), 1);
  EXPECT_EQ(config, filled());
  (void)held.close();
}

TEST_F(LoadConfig, VersionAloneKeepsEveryOtherFieldButTheArchiverCount) {
  DupeConfig config = filled();
  ASSERT_EQ(load({"[Vextrel]", "Version=VEXTREL 1.0"}, config), 0);
  // Starting from the same record and changing three fields lets one comparison cover the rest as
  // well, such as PercentEXE at 11 and the first slot's extension ex0.
  DupeConfig expected = filled();
  expected.Version = "VEXTREL 1.0";
  expected.archiver_count = 1;   // no Archiver value: the caller's first slot is the one
  expected.exe_ext_count = 0;    // no EXEExt value: the list is empty
  EXPECT_EQ(config, expected);
}

// A count of 1 does not prove that an Archiver line was read: code that walks the definitions can
// meet one whose extension is empty.
TEST_F(LoadConfig, ZeroRecordWithoutArchiverLinesHasOneEmptyDefinition) {
  DupeConfig config;
  ASSERT_EQ(load({"[Vextrel]", "Version=Vextrel 1.0"}, config), 0);
  EXPECT_EQ(config.archiver_count, 1);
  EXPECT_EQ(config.archivers[0], ArchiverDef{});
  EXPECT_EQ(config.exe_ext_count, 0);
}

struct FlagCase {
  const char* value;
  bool expected;
};

struct FlagKey {
  const char* key;
  bool DupeConfig::*field;
};

// Pairs each key with its member, so one loop can set a flag by its line and check that the other
// two did not move.
constexpr FlagKey kFlags[] = {{"Recurse", &DupeConfig::Recurse},
                              {"LogDupes", &DupeConfig::LogDupes},
                              {"LogUploads", &DupeConfig::LogUploads}};

// The test starts at the first character of the value: " Yes" fails because its first three are a
// blank, Y and e, and "Ye" fails because it is too short. A key that is present with an empty
// value still stores false.
TEST_F(LoadConfig, FlagsTestTheFirstThreeCharactersForYes) {
  const FlagCase cases[] = {{"yes", true},  {"YES", true},   {"Yessir", true}, {"yEs no", true},
                            {"Y", false},   {"Ye", false},   {"No", false},    {"N", false},
                            {"1", false},   {"TRUE", false}, {"", false},      {" Yes", false}};
  for (const FlagCase& c : cases) {
    for (const FlagKey& flag : kFlags) {
      DupeConfig config;
      // Starts all flags at the opposite of the expected value, so a false has to be written and
      // cannot just be left over. For Recurse=No all three begin true; Recurse must become false
      // and the others stay true.
      for (const FlagKey& any : kFlags) config.*any.field = !c.expected;
      const std::string line = std::string(flag.key) + "=" + c.value;
      ASSERT_EQ(load({"[Vextrel]", "Version=Vextrel 1.0", line}, config), 0);
      for (const FlagKey& any : kFlags) {
        // The flag of the line is read; the two without a line keep their value.
        EXPECT_EQ(config.*any.field, any.field == flag.field ? c.expected : !c.expected)
            << line << ", field " << any.key;
      }
    }
  }
}

// Has to differ from every number the cases expect, or a field left alone would look like one that
// was read.
constexpr int kPrevious = -99;   // what a number field held before the load

struct NumberCase {
  const char* value;
  int expected;   // kPrevious when the text is no number in range
};

// Leading blanks and tabs are skipped, one sign may follow, and reading stops at the first
// character that is no digit, so "1 2" gives 1. A sign must touch its digits. Values outside
// -32768 to 32767 are not wrapped or clamped: 32768 leaves the field at -99.
TEST_F(LoadConfig, NumbersAreReadLikePercentD) {
  const NumberCase cases[] = {
      {"50", 50},          {"0", 0},           {"-3", -3},          {"+4", 4},
      {"  12", 12},        {"\t8", 8},        {"12abc", 12},       {"1 2", 1},
      {"007", 7},          {"abc", kPrevious}, {"", kPrevious},     {"-", kPrevious},
      {"+ 5", kPrevious},  {"32767", 32767},   {"-32768", -32768},  {"32768", kPrevious},
      {"-32769", kPrevious}, {"99999999999999999999999", kPrevious},
  };
  for (const NumberCase& c : cases) {
    for (const char* key : {"PercentEXE", "PercentALL"}) {
      DupeConfig config;
      config.PercentEXE = kPrevious;
      config.PercentALL = kPrevious;
      const std::string line = std::string(key) + "=" + c.value;
      ASSERT_EQ(load({"[Vextrel]", "Version=Vextrel 1.0", line}, config), 0);
      const bool exe = std::string(key) == "PercentEXE";
      EXPECT_EQ(exe ? config.PercentEXE : config.PercentALL, c.expected) << line;
      EXPECT_EQ(exe ? config.PercentALL : config.PercentEXE, kPrevious) << line;
    }
  }
}

// A later value is no fallback for an unusable first one: after PercentALL=abc, the 40 is not
// tried.
TEST_F(LoadConfig, OnlyTheFirstValueOfASingleValuedKeyCounts) {
  DupeConfig config;
  ASSERT_EQ(load({"[Vextrel]", "Version=Vextrel 1.0", "Version=other", "Work=C:\\ONE",
                  "Work=C:\\TWO", "PercentALL=abc", "PercentALL=40", "Recurse=No",
                  "Recurse=Yes"},
                 config),
            0);
  EXPECT_EQ(config.Version, "Vextrel 1.0");
  EXPECT_EQ(config.Work, "C:\\ONE");
  EXPECT_EQ(config.PercentALL, 0);   // the first value is no number: the field stays
  EXPECT_FALSE(config.Recurse);
}

TEST_F(LoadConfig, FieldsAtTheirLimitsAreTakenAndLongerOnesKeepTheirValue) {
  // Three characters of drive and backslash plus 56 letters make 59.
  const std::string work59 = "C:\\" + std::string(56, 'W');
  DupeConfig config = filled();
  ASSERT_EQ(load({"[Vextrel]", "Version=Vextrel 1.0xyz", "Work=" + work59, "Archiver=ABCD",
                  "Archiver=TOOLONG", "Archiver=ZIP", "EXEExt=EXE", "EXEExt=EXEC", "EXEExt=COM",
                  "[ABCD]", "name=" + std::string(19, 'n'), "dearchiver=" + std::string(14, 'd'),
                  "archiver=" + std::string(15, 'a'), "dearchivecommand=" + std::string(9, 'c'),
                  "archivecommand=" + std::string(10, 'c'), "[ZIP]", "extension=TOOLONG",
                  "dearchiver=PKUNZIP.EXE"},
                 config),
            0);
  EXPECT_EQ(config.Version, "Vextrel 1.0xyz");   // 14 characters fit
  EXPECT_EQ(config.Work, work59);
  // TOOLONG cannot be an extension: passed over, the definitions after it move up.
  ASSERT_EQ(config.archiver_count, 2);
  EXPECT_EQ(config.archivers[0].extension, "ABCD");
  EXPECT_EQ(config.archivers[0].name, std::string(19, 'n'));
  EXPECT_EQ(config.archivers[0].dearchiver, std::string(14, 'd'));
  EXPECT_EQ(config.archivers[0].archiver, "arc0");                // 15 characters: kept
  EXPECT_EQ(config.archivers[0].dearchivecommand, std::string(9, 'c'));
  EXPECT_EQ(config.archivers[0].archivecommand, "ac0");           // 10 characters: kept
  EXPECT_EQ(config.archivers[1].extension, "ZIP");   // extension=TOOLONG does not fit
  // The rejected extension also leaves the lookup in [ZIP], which is why this key is still found.
  EXPECT_EQ(config.archivers[1].dearchiver, "PKUNZIP.EXE");
  EXPECT_EQ(config.archivers[2], filled().archivers[2]);   // slots past the count untouched
  // EXEC has four characters and is dropped, though the four of ABCD fit an archiver's extension.
  // COM therefore moves up to slot 1, and slot 2 keeps its old text.
  ASSERT_EQ(config.exe_ext_count, 2);
  EXPECT_EQ(config.EXEExt[0], "EXE");
  EXPECT_EQ(config.EXEExt[1], "COM");
  EXPECT_EQ(config.EXEExt[2], "OLD");
}

// Entries past the tenth are dropped without failing the load, which still returns 0.
TEST_F(LoadConfig, AtMostTenArchiversAndTenExtensions) {
  std::string bytes = crlf({"[Vextrel]", "Version=Vextrel 1.0"});
  for (int i = 0; i < 13; ++i) {
    bytes += "Archiver=A" + std::to_string(i) + "\r\n";
    bytes += "EXEExt=E" + std::to_string(i) + "\r\n";
  }
  // Needs its own loop after the lists: a section header written between them would take the later
  // Archiver and EXEExt lines out of [Vextrel].
  for (int i = 0; i < 13; ++i) {
    bytes += "[A" + std::to_string(i) + "]\r\nname=Archiver " + std::to_string(i) + "\r\n";
  }
  write_bytes("MORVAINE.INI", bytes);
  DupeConfig config;
  ASSERT_EQ(load_config(ini(), config), 0);
  ASSERT_EQ(config.archiver_count, 10);
  ASSERT_EQ(config.exe_ext_count, 10);
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(config.archivers[i].extension, "A" + std::to_string(i));
    EXPECT_EQ(config.archivers[i].name, "Archiver " + std::to_string(i));
    EXPECT_EQ(config.EXEExt[i], "E" + std::to_string(i));
  }
}

// Old values show through by slot, not by extension. LZH lands in slot 0 and, having no archiver
// key, keeps arc0 from whatever definition was there; lz lands in slot 1 and keeps dearc1.
TEST_F(LoadConfig, DefinitionsComeFromTheSectionsNamedByTheirExtensions) {
  DupeConfig config = filled();
  ASSERT_EQ(load({"[Vextrel]", "Version=Vextrel 1.0", "Archiver=LZH", "Archiver=NOSECTION",
                  "Archiver=lz", "[LZH]", "name=LHarc", "extension=LZH", "dearchiver=LHA.EXE",
                  "dearchivecommand=x", "dearchiveparms=", "deletefileparms=-d", "[LZ]",
                  "name=LZ only"},
                 config),
            0);
  // NOSECTION is too long to be an extension: passed over.
  ASSERT_EQ(config.archiver_count, 2);
  const ArchiverDef& lzh = config.archivers[0];
  EXPECT_EQ(lzh.name, "LHarc");
  EXPECT_EQ(lzh.extension, "LZH");
  EXPECT_EQ(lzh.dearchiver, "LHA.EXE");
  EXPECT_EQ(lzh.dearchivecommand, "x");
  EXPECT_EQ(lzh.dearchiveparms, "");   // an empty value replaces the field
  EXPECT_EQ(lzh.deletefileparms, "-d");
  EXPECT_EQ(lzh.archiver, filled().archivers[0].archiver);   // missing key: kept
  // Section names compare without regard to case, and [LZH] is not the section LZ.
  const ArchiverDef& lz = config.archivers[1];
  // Stays as the Archiver line spelled it, because [LZ] has no extension key to replace it.
  EXPECT_EQ(lz.extension, "lz");
  EXPECT_EQ(lz.name, "LZ only");
  EXPECT_EQ(lz.dearchiver, filled().archivers[1].dearchiver);
}

// The extension comes from the Archiver line itself, so a missing section is no error and the
// definition still counts.
TEST_F(LoadConfig, ArchiverWithoutSectionHoldsOnlyItsExtension) {
  DupeConfig config;
  ASSERT_EQ(load({"[Vextrel]", "Version=Vextrel 1.0", "Archiver=RAR"}, config), 0);
  ASSERT_EQ(config.archiver_count, 1);
  ArchiverDef expected;
  expected.extension = "RAR";
  EXPECT_EQ(config.archivers[0], expected);
}

// A save in the setup program's order does not lead here, since it writes each definition into a
// section named by that definition's own extension.
TEST_F(LoadConfig, ExtensionKeyRepointsTheSectionForTheKeysAfterIt) {
  // name and extension come from [ZIP]; the extension read there names [ARJ], where the other
  // ten keys are looked up.
  DupeConfig config;
  ASSERT_EQ(load({"[Vextrel]", "Version=Vextrel 1.0", "Archiver=ZIP", "[ZIP]", "name=From ZIP",
                  "extension=ARJ", "dearchiver=PKUNZIP.EXE", "deletefileparms=-d", "[ARJ]",
                  "name=From ARJ", "dearchiver=ARJ.EXE"},
                 config),
            0);
  ASSERT_EQ(config.archiver_count, 1);
  EXPECT_EQ(config.archivers[0].name, "From ZIP");
  EXPECT_EQ(config.archivers[0].extension, "ARJ");
  EXPECT_EQ(config.archivers[0].dearchiver, "ARJ.EXE");
  // [ARJ] lacks this key and [ZIP] is not asked again, so -d is not used and the default record's
  // empty text remains.
  EXPECT_EQ(config.archivers[0].deletefileparms, "");
}

}  // namespace
}  // namespace vx
