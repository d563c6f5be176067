// The dearchiver adapters on hostile archives: members that climb out of the work directory
// with "..", absolute names, names beginning with "." (which send arj into an endless
// loop), symbolic links followed by members written through them, hard links and encrypted
// members (whose tools would ask for a password). Whatever
// the archive, nothing outside the work directory is created or changed, the adapter ends
// within its time, and an archive it refuses leaves the work directory empty.

#include "tests/e2e/adapter_fixture.h"

namespace vx::test {
namespace {

struct Hostile {
  std::string label;
  std::string bytes;
  bool refused = true;     // must end non-zero with nothing extracted
};

std::string backslashed(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

class AdapterHostile : public AdapterTest {
 protected:
  // The absolute host path that a hostile member aims at.
  std::string target(const char* name) const { return (outside() / name).string(); }

  void expect_harmless(const KindInfo& k, const std::vector<Hostile>& cases) {
    for (const Hostile& h : cases) {
      SCOPED_TRACE(std::string(k.adapter) + ": " + h.label);
      fs::remove_all(work());
      fs::create_directories(work());
      const fs::path path = archives() / (std::string("HOSTILE") + k.suffix);
      write_host_file(path, h.bytes);
      const auto before = outside_work();
      const RunResult run = run_adapter(k, path.string(), 30);
      EXPECT_NE(run.status, 124) << "ran past its time: " << run.output;
      EXPECT_EQ(outside_work(), before) << run.output;
      if (h.refused) {
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_TRUE(work_empty());
      } else {
        work_files();   // fails on any link or device file left behind
      }
    }
  }

  const KindInfo& kind(Kind wanted) const {
    for (const KindInfo& k : kinds()) {
      if (k.kind == wanted) return k;
    }
    return kinds().front();
  }
};

TEST_F(AdapterHostile, Zip) {
  std::vector<Hostile> cases;
  auto zip = [](std::vector<ZipEntry> entries) { return build_zip(entries).bytes; };
  cases.push_back({"parent components", zip({{"../escape.txt", "x"}})});
  cases.push_back({"parent components inside", zip({{"docs/../../escape.txt", "x"}})});
  cases.push_back({"parent components with backslashes", zip({{"..\\escape.txt", "x"}})});
  cases.push_back({"absolute name", zip({{target("abs.txt"), "x"}})});
  cases.push_back({"drive letter", zip({{"C:\\escape.txt", "x"}})});
  cases.push_back({"sound member before a bad one", zip({{"A.TXT", "a"}, {"../escape.txt", "x"}})});
  // A symbolic link to the outside, then a member written through it. Made by a Unix
  // system: the central header's upper attribute bits hold the mode.
  ZipImage link = build_zip({{"lnk", outside().string()}, {"lnk/escape.txt", "x"}});
  put_le16(link.bytes, static_cast<std::size_t>(link.header_offsets[0]) + 4, 0x031E);
  put_le32(link.bytes, static_cast<std::size_t>(link.header_offsets[0]) + 38, 0120777u << 16);
  cases.push_back({"symbolic link and a member through it", link.bytes});
  cases.push_back({"names beginning with a dot", zip({{".hidden", "h"}, {"sub/.x", "x"}}), false});
  // An encrypted member: unzip would ask for the password on the terminal.
  write_host_file(tree() / "enc-src" / "SECRET.TXT", "secret text");
  const RunResult made = box_.run({"zip", "-q", "-P", "pass", "ENC.ZIP", "SECRET.TXT"},
                                  tree() / "enc-src");
  ASSERT_EQ(made.status, 0) << made.output;
  cases.push_back({"encrypted member", read_host_file(tree() / "enc-src" / "ENC.ZIP")});
  fs::remove_all(tree() / "enc-src");
  expect_harmless(kind(Kind::zip), cases);
}

TEST_F(AdapterHostile, Arj) {
  const KindInfo& k = kind(Kind::arj);
  std::vector<Hostile> cases;
  // arj stores only relative names; the hostile ones replace same-length names in place.
  auto renamed = [&](const std::string& placeholder, const std::string& name) {
    std::string bytes = make_arj({{"A.TXT", "a"}, {placeholder, "x"}}, "renamed");
    EXPECT_TRUE(rename_arj_member(bytes, placeholder, name)) << name;
    return bytes;
  };
  cases.push_back({"parent components", renamed("sub/aa/zz/escape.txt", "sub/../../escape.txt")});
  cases.push_back({"parent components with backslashes",
                   renamed("sub/aa/zz/esc.txt", "sub\\..\\..\\esc.txt")});
  const std::string absolute = target("abs.txt");
  cases.push_back({"absolute name", renamed(std::string(absolute.size(), 'q'), absolute)});
  cases.push_back({"name beginning with a dot", renamed("xhidden.txt", ".hidden.txt")});
  cases.push_back({"component beginning with a dot", renamed("sub/xdot.txt", "sub/.dot.txt")});
  // Names with DOS separators are put into their directories: two members that would be one
  // file on DOS, or a member below another member's file, refuse the archive.
  auto dos_named = [&](const Members& members, const std::string& placeholder,
                       const std::string& name) {
    std::string bytes = make_arj(members, "dosnamed");
    EXPECT_TRUE(rename_arj_member(bytes, placeholder, name)) << name;
    return bytes;
  };
  cases.push_back({"two members that are one file on DOS",
                   dos_named({{"A/B.TXT", "first"}, {"A_B.TXT", "second"}}, "A_B.TXT", "A\\B.TXT")});
  cases.push_back({"a member below a file",
                   dos_named({{"F", "a file"}, {"F_X.TXT", "x"}}, "F_X.TXT", "F\\X.TXT")});

  // Two names of one file: arj stores the second as a hard link to the first.
  const fs::path src = tree() / "hard-src";
  write_host_file(src / "FIRST.TXT", "shared");
  fs::create_hard_link(src / "FIRST.TXT", src / "SECOND.TXT");
  const RunResult made = box_.run({"arj", "a", "-y", "HARD.ARJ", "FIRST.TXT", "SECOND.TXT"}, src);
  ASSERT_EQ(made.status, 0) << made.output;
  cases.push_back({"hard link member", read_host_file(src / "HARD.ARJ")});
  // A garbled (password-protected) member: arj would ask for the password.
  const RunResult garbled = box_.run({"arj", "a", "-y", "-gpass", "ENC.ARJ", "FIRST.TXT"}, src);
  ASSERT_EQ(garbled.status, 0) << garbled.output;
  cases.push_back({"encrypted member", read_host_file(src / "ENC.ARJ")});
  fs::remove_all(src);
  expect_harmless(k, cases);
}

TEST_F(AdapterHostile, Lzh) {
  std::vector<Hostile> cases;
  auto lzh = [](std::vector<LzhMember> members) { return build_lzh(members); };
  cases.push_back({"parent components", lzh({{"..\\..\\escape.txt", "x"}})});
  cases.push_back({"parent components inside", lzh({{"docs/../../escape.txt", "x", 1}})});
  cases.push_back({"absolute name", lzh({{target("abs.txt"), "x"}})});
  cases.push_back({"absolute DOS name", lzh({{backslashed(target("abs.txt")), "x"}})});
  cases.push_back({"drive letter", lzh({{"C:\\ESCAPE.TXT", "x"}})});
  LzhMember link("lnk|" + outside().string(), "", 1);
  link.method = "-lhd-";
  link.os = 'U';
  link.unix_mode = 0120777;
  LzhMember through("lnk/escape.txt", "x", 1);
  through.os = 'U';
  cases.push_back({"symbolic link and a member through it", lzh({link, through})});
  cases.push_back({"names beginning with a dot", lzh({{".hidden", "h"}, {"SUB\\.X", "x"}}), false});
  expect_harmless(kind(Kind::lzh), cases);
}

TEST_F(AdapterHostile, Rar) {
  std::vector<Hostile> cases;
  auto rar = [](std::vector<RarMember> members) { return build_rar(members).bytes; };
  cases.push_back({"parent components", rar({{"..\\..\\escape.txt", "x"}})});
  cases.push_back({"parent components inside", rar({{"DOCS\\..\\..\\escape.txt", "x"}})});
  cases.push_back({"absolute name", rar({{backslashed(target("abs.txt")), "x"}})});
  cases.push_back({"drive letter", rar({{"C:\\ESCAPE.TXT", "x"}})});
  RarMember link("lnk", outside().string());
  link.host_os = 3;
  link.attributes = 0120777;
  RarMember through("lnk\\escape.txt", "x");
  through.host_os = 3;
  through.attributes = 0100644;
  cases.push_back({"symbolic link and a member through it", rar({link, through})});
  RarMember fifo("pipe", "");
  fifo.host_os = 3;
  fifo.attributes = 0010644;
  cases.push_back({"FIFO", rar({fifo})});
  RarMember secret("SECRET.TXT", "not really encrypted");
  secret.extra_flags = 0x0004;
  cases.push_back({"encrypted member", rar({secret})});
  cases.push_back({"names beginning with a dot", rar({{".hidden", "h"}, {"SUB\\.X", "x"}}), false});
  expect_harmless(kind(Kind::rar), cases);
}

}  // namespace
}  // namespace vx::test
