// The dearchiver adapters on sound and broken archives of each type: an archive holding a
// ZIP and text files comes out whole in the work directory; a damaged archive or a file that
// is no archive at all ends with a non-zero status and leaves nothing behind.

#include "tests/e2e/adapter_fixture.h"
#include "platform/drive_map.h"
#include "tests/support/child_timeout_cases.h"

namespace vx::test {
namespace {

std::string inner_zip() {
  return build_zip({{"GAME.EXE", "MZ inner program"}, {"GAME.DOC", "inner text\r\n"}}).bytes;
}

Members sound_members() {
  return {{"README.TXT", "Read me first.\r\n"},
          {"INNER.ZIP", inner_zip()},
          {"DOCS\\NOTE.TXT", "A note in a folder.\r\n"}};
}

std::map<std::string, std::string> expected_files(const Members& members) {
  std::map<std::string, std::string> files;
  for (auto [name, data] : members) {
    std::replace(name.begin(), name.end(), '\\', '/');
    files[lower_text(name)] = data;
  }
  return files;
}

class AdapterExtract : public AdapterTest, public ::testing::WithParamInterface<KindInfo> {};

TEST_P(AdapterExtract, ArchiveWithZipAndTextFilesComesOutWhole) {
  const KindInfo& k = GetParam();
  const std::string archive = make_archive(k, sound_members(), "UPLOAD");
  const auto before = outside_work();
  const RunResult run = run_adapter(k, archive);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(work_files(), expected_files(sound_members()));
  EXPECT_EQ(outside_work(), before);
}

// The shapes in which the work directory and the archive can reach the adapter: as the
// runner hands them over (host paths, a trailing "\" or "/"), as DOS paths that it left as
// they were, and with a command word that happens to name a file in the current directory.
struct Shape {
  const char* label;
  bool dos_paths;        // "C:\archives\X", "C:\WORK\" with C: mapped to the sandbox
  const char* work_end;  // what follows the work directory's name
  bool decoy;            // a file named like the command word in the current directory
};

TEST_P(AdapterExtract, TakesEveryArgumentShape) {
  const KindInfo& k = GetParam();
  const Shape shapes[] = {
      {"host paths, trailing backslash", false, "\\", false},
      {"host paths, trailing slash", false, "/", false},
      {"host paths, no trailing separator", false, "", false},
      {"DOS paths on a mapped drive", true, "\\", false},
      {"command word naming a file in the current directory", false, "\\", true},
  };
  const std::string archive = make_archive(k, sound_members(), "SHAPES");
  for (const Shape& s : shapes) {
    fs::remove_all(work());
    fs::create_directories(work());
    if (s.decoy) write_host_file(tree() / (*k.command ? k.command : "-n"), "not the archive");
    std::vector<std::string> argv{bin(k.adapter)};
    if (*k.command) argv.push_back(k.command);
    argv.push_back(s.dos_paths ? "C:\\archives\\SHAPES" + std::string(k.suffix) : archive);
    argv.insert(argv.end(), k.switches.begin(), k.switches.end());
    argv.push_back((s.dos_paths ? std::string("C:\\WORK") : work().string()) + s.work_end);
    std::vector<std::pair<std::string, std::string>> env;
    if (s.dos_paths) env.emplace_back("VEXTREL_DRIVES", "C=" + tree().string());
    const RunResult run = box_.run(argv, tree(), env, 60);
    EXPECT_EQ(run.status, 0) << k.adapter << ", " << s.label << ": " << run.output;
    EXPECT_EQ(work_files(), expected_files(sound_members())) << k.adapter << ", " << s.label;
    if (s.decoy) fs::remove(tree() / (*k.command ? k.command : "-n"));
  }
}

TEST_P(AdapterExtract, NoArchiveAmongTheArgumentsIsAUsageError) {
  const KindInfo& k = GetParam();
  const RunResult missing = run_adapter(k, (archives() / "MISSING.ARC").string());
  EXPECT_EQ(missing.status, 1) << missing.output;
  const RunResult alone = box_.run({bin(k.adapter), work().string() + "\\"});
  EXPECT_EQ(alone.status, 1) << alone.output;
  EXPECT_TRUE(work_empty());
}

// Damage that each reader must notice: the bytes of a member changed (its CRC no longer
// matches), the archive cut short, and a file that is no archive at all.
TEST_P(AdapterExtract, DamagedOrForeignFilesFailAndLeaveNothing) {
  const KindInfo& k = GetParam();
  const Members members = {{"README.TXT", "Read me first, this text is long enough.\r\n"},
                           {"INNER.ZIP", inner_zip()}};
  const std::string sound = read_host_file(make_archive(k, members, "SOUND"));
  const std::size_t text_at = sound.find("Read me first");
  ASSERT_NE(text_at, std::string::npos);

  struct Damage {
    const char* label;
    std::string bytes;
  };
  std::string flipped = sound;
  flipped[text_at + 5] ^= 0x20;
  std::vector<Damage> cases = {
      {"member bytes changed", flipped},
      {"cut short inside the data", sound.substr(0, text_at + 10)},
      {"plain text", "This is only a text file, not an archive.\r\n"},
      {"empty file", ""},
  };
  for (const Damage& d : cases) {
    fs::remove_all(work());
    fs::create_directories(work());
    const fs::path path = archives() / (std::string("BROKEN") + k.suffix);
    write_host_file(path, d.bytes);
    const auto before = outside_work();
    const RunResult run = run_adapter(k, path.string(), 30);
    EXPECT_NE(run.status, 0) << k.adapter << ", " << d.label << ": " << run.output;
    EXPECT_NE(run.status, 124) << k.adapter << ", " << d.label << " ran past its time";
    EXPECT_TRUE(work_empty()) << k.adapter << ", " << d.label;
    EXPECT_EQ(outside_work(), before) << k.adapter << ", " << d.label;
  }
}

// The checker makes the work directory before every dearchiving; a last argument that names
// none is a command line that lost it ("-y >NUL" in the switches leaves "-y" last), and
// nothing is made or extracted anywhere.
TEST_P(AdapterExtract, AWorkDirectoryThatDoesNotExistIsNeverMade) {
  const KindInfo& k = GetParam();
  const std::string archive = make_archive(k, sound_members(), "UPLOAD");
  fs::remove_all(work());
  const auto before = tree_snapshot(tree());
  for (const std::string& last : {std::string("-y"), work().string() + "\\"}) {
    std::vector<std::string> argv{bin(k.adapter)};
    if (*k.command) argv.push_back(k.command);
    argv.push_back(archive);
    argv.push_back(last);
    const RunResult run = box_.run(argv, tree());
    EXPECT_EQ(run.status, 1) << last << ": " << run.output;
    EXPECT_EQ(tree_snapshot(tree()), before) << last;
  }
}

// "[X]" is a pattern to arj, unzip and 7-Zip that matches "X": the upload itself is what is
// extracted, even with a file that the pattern matches beside it.
TEST_P(AdapterExtract, AnArchiveNamedLikeAPatternIsThatOneFile) {
  const KindInfo& k = GetParam();
  const std::string real = make_archive(k, sound_members(), "PATTERN");
  const fs::path upload = archives() / (std::string("[X]") + k.suffix);
  fs::rename(real, upload);
  make_archive(k, {{"DECOY.TXT", "the file the pattern matches"}}, "X");
  const RunResult run = run_adapter(k, upload.string());
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(work_files(), expected_files(sound_members()));
}

// Members stored with DOS separators, as DOS archivers write them, land in their
// directories as on DOS, whichever tool extracts them.
TEST_P(AdapterExtract, MembersWithDosSeparatorsLandInTheirDirectories) {
  const KindInfo& k = GetParam();
  const Members members = {{"A\\B.ZIP", inner_zip()}, {"DIR\\SUB\\NOTE.TXT", "a note\r\n"},
                           {"DIR\\TOP.TXT", "top\r\n"}};
  std::string path;
  if (k.kind == Kind::zip) {
    // The ZIP writer keeps the names as given.
    std::vector<ZipEntry> entries;
    for (const auto& [name, data] : members) entries.emplace_back(name, data);
    path = (archives() / "DOSSEP.ZIP").string();
    write_host_file(path, build_zip(entries).bytes);
  } else if (k.kind == Kind::arj) {
    // arj stores "/"; each name is turned back into its DOS form in place.
    std::string bytes = make_arj(members, "DOSSEP");
    for (const auto& [name, data] : members) {
      std::string stored = name;
      std::replace(stored.begin(), stored.end(), '\\', '/');
      EXPECT_TRUE(rename_arj_member(bytes, stored, name)) << name;
    }
    path = (archives() / "DOSSEP.ARJ").string();
    write_host_file(path, bytes);
  } else {
    path = make_archive(k, members, "DOSSEP");
  }
  const auto before = outside_work();
  const RunResult run = run_adapter(k, path);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(work_files(), expected_files(members));
  EXPECT_EQ(outside_work(), before);
}

INSTANTIATE_TEST_SUITE_P(Kinds, AdapterExtract, ::testing::ValuesIn(kinds()),
                         [](const auto& info) { return std::string(info.param.suffix + 1); });

// VEXTREL_DRIVES as the programs read it (docs/drives.md): "L=DIR" or "L:=DIR", either
// case, empty entries ignored; blanks around an entry, a letter mapped twice, and anything
// else end the adapter with status 1 and a message naming the entry.
TEST_F(AdapterTest, TheDriveMapIsReadAsTheProgramsReadIt) {
  const KindInfo& k = kinds().front();
  const std::string archive = make_archive(k, sound_members(), "DRIVES");
  const std::string root = tree().string();
  const struct {
    std::string drives;
    int status;
    std::string named;   // the entry the message names
  } cases[] = {
      {"C=" + root, 0, ""},
      {"C:=" + root, 0, ""},
      {"c:=" + root, 0, ""},
      {";D=/nowhere;;C=" + root + ";", 0, ""},
      {"C=/nowhere;c:=" + root, 1, "c:=" + root},   // a letter mapped twice
      {"C=" + root + " ", 1, "C=" + root + " "},       // blanks around an entry
      {" C=" + root, 1, " C=" + root},
      {"C=" + root + ";\tD=/srv", 1, "\tD=/srv"},
      {"C=" + root + ";C:/srv/bbs", 1, "C:/srv/bbs"},
      {"C=relative/dir", 1, "C=relative/dir"},
      {"C=", 1, "C="},
      {"CD=/srv", 1, "CD=/srv"},
      {"1=/srv;C=" + root, 1, "1=/srv"},
      {"C:\\=" + root, 1, "C:\\=" + root},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.drives);
    fs::remove_all(work());
    fs::create_directories(work());
    std::vector<std::string> argv{bin(k.adapter), "C:\\archives\\DRIVES.ZIP"};
    argv.insert(argv.end(), k.switches.begin(), k.switches.end());
    argv.push_back("C:\\WORK\\");
    const RunResult run = box_.run(argv, tree(), {{"VEXTREL_DRIVES", c.drives}});
    EXPECT_EQ(run.status, c.status) << run.output;
    // The programs' own parser agrees, word for word.
    DriveMap map;
    std::string error;
    EXPECT_EQ(DriveMap::parse(c.drives, map, error), c.status == 0);
    if (c.status == 0) {
      EXPECT_EQ(work_files(), expected_files(sound_members()));
    } else {
      EXPECT_TRUE(work_empty());
      EXPECT_NE(run.output.find("\"" + c.named + "\""), std::string::npos) << run.output;
      EXPECT_NE(run.output.find(error), std::string::npos) << run.output << "\n" << error;
    }
  }
}

// The adapters read VEXTREL_CHILD_TIMEOUT as the checker does (the shared table of cases).
TEST_F(AdapterTest, TheTimeLimitIsReadAsTheCheckerReadsIt) {
  const std::string common = bin("adapter_common.sh");
  for (const ChildTimeoutCase& c : child_timeout_cases()) {
    SCOPED_TRACE(c.text ? c.text : "(unset)");
    std::vector<std::pair<std::string, std::string>> env;
    std::string script = ". \"$1\"; printf '%s' \"$VX_LIMIT\"";
    if (c.text) {
      env.emplace_back("VEXTREL_CHILD_TIMEOUT", c.text);
    } else {
      script = "unset VEXTREL_CHILD_TIMEOUT; " + script;
    }
    const RunResult run = box_.run({"bash", "-c", script, "bash", common}, tree(), env);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, std::to_string(c.seconds));
  }
}

}  // namespace
}  // namespace vx::test
