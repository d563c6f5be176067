// The dearchiver adapters on sound and broken archives of each type: an archive holding a
// ZIP and text files comes out whole in the work directory; a damaged archive or a file that
// is no archive at all ends with a non-zero status and leaves nothing behind.

#include "tests/e2e/adapter_fixture.h"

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

INSTANTIATE_TEST_SUITE_P(Kinds, AdapterExtract, ::testing::ValuesIn(kinds()),
                         [](const auto& info) { return std::string(info.param.suffix + 1); });

}  // namespace
}  // namespace vx::test
