// The checker with real dearchivers, from a temporary installation: the program and its
// MORVAINE.INI in C:\VEXTREL, the dearchiver adapters in C:\BIN on PATH, uploads in
// C:\PCB\UPLOAD, the node's work directory C:\W\N1\~DUP1 and C:\NODE1 as the current
// directory, with C: mapped to the sandbox. ARJ archives come from `arj a`, LZH and RAR
// archives from the test writers, ZIP archives from the ZIP builder.

#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>

#include "tests/e2e/adapter_fixture.h"
#include "tests/support/process_probe.h"

namespace vx::test {
namespace {

const char* const kWork = "C:\\W\\N1\\~DUP1";

class DearchiveRun : public AdapterTest {
 protected:
  DearchiveRun() {
    fs::create_directories(tree() / "VEXTREL");
    fs::create_directories(tree() / "BIN");
    fs::create_directories(tree() / "PCB" / "UPLOAD");
    fs::create_directories(tree() / "NODE1");
    fs::create_directories(tree() / "W" / "N1");
    for (const char* f : {"PKUNZIP.EXE", "ARJ.EXE", "LHA.EXE", "RAR.EXE", "adapter_common.sh"}) {
      fs::copy_file(bin(f), tree() / "BIN" / f);
    }
    // A dearchiver that never ends, nor does the child it starts; both write their process
    // ids and start times (field 22 of /proc/PID/stat) first, so that the test can look for
    // them afterwards and never takes a later process under a reused id for one of them.
    write_host_file(tree() / "BIN" / "HANG.EXE",
                    "#!/bin/sh\necho $$ $(cut -d' ' -f22 /proc/$$/stat) >\"$VX_HANG_PIDS\"\n"
                    "sleep 1000 &\necho $! $(cut -d' ' -f22 /proc/$!/stat) >>\"$VX_HANG_PIDS\"\n"
                    "while :; do sleep 1; done\n");
    fs::permissions(tree() / "BIN" / "HANG.EXE", fs::perms::owner_all | fs::perms::group_read);
    // A dearchiver that writes down the arguments it received, one a line, and fails.
    write_host_file(tree() / "BIN" / "ARGS.EXE",
                    "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >\"$VX_ARGS_FILE\"\n"
                    "exit 1\n");
    fs::permissions(tree() / "BIN" / "ARGS.EXE", fs::perms::owner_all | fs::perms::group_read);
    // A dearchiver that takes the checker's swap file away (it lies in TMP), so that the
    // checker cannot read itself back and ends at once with status 255.
    write_host_file(tree() / "BIN" / "SWAPDEL.EXE", "#!/bin/sh\nrm -f -- \"$TMP\"/*\n");
    fs::permissions(tree() / "BIN" / "SWAPDEL.EXE", fs::perms::owner_all | fs::perms::group_read);
    fs::create_directories(tree() / "SWAP");
    install("vextrel");
  }

  // The installation's MORVAINE.INI; `arj_parms` are the ARJ type's dearchiveparms.
  void install(const char* program, const std::string& arj_parms = "-& -y -n -jo") {
    fs::copy_file(bin(program), tree() / "VEXTREL" / "VEXTREL", fs::copy_options::overwrite_existing);
    std::string ini =
        "[Vextrel]\r\nVersion=Vextrel 1.0\r\nWork=C:\\WORK\r\nRecurse=Yes\r\nLogDupes=Yes\r\n"
        "LogUploads=Yes\r\nPercentEXE=75\r\nPercentALL=80\r\n"
        "Archiver=ZIP\r\nArchiver=ARJ\r\nArchiver=LZH\r\nArchiver=RAR\r\nArchiver=HNG\r\n"
        "Archiver=ARG\r\nArchiver=SFX\r\nArchiver=DEL\r\n"
        "EXEExt=EXE\r\nEXEExt=COM\r\n";
    auto section = [&](const char* name, const char* ext, const char* program_name,
                       const char* command, const std::string& parms) {
      ini += std::string("[") + name + "]\r\nname=" + name + "\r\nextension=" + ext +
             "\r\ndearchiver=" + program_name + "\r\narchiver=" + program_name +
             "\r\ndearchivecommand=" + command + "\r\narchivecommand=a\r\naddcommentcommand=c\r\n"
             "deletefilecommand=d\r\ndearchiveparms=" + parms +
             "\r\narchiveparms=\r\naddcommentparms=\r\ndeletefileparms=\r\n";
    };
    section("ZIP", "ZIP", "PKUNZIP.EXE", "", "-n -d -o-");
    section("ARJ", "ARJ", "ARJ.EXE", "x", arj_parms);
    section("LZH", "LZH", "LHA.EXE", "x", "/m2");
    section("RAR", "RAR", "RAR.EXE", "x", "-std -c- -y");
    section("HNG", "HNG", "HANG.EXE", "x", "");
    section("ARG", "ARG", "ARGS.EXE", "e", "-& $HOME `id`;");   // 14 characters, the limit
    section("SFX", "SFX", "PKUNZIP.EXE", "", "-n -d -o-");   // a ZIP under another name
    section("DEL", "DEL", "SWAPDEL.EXE", "x", "");
    write_host_file(tree() / "VEXTREL" / "MORVAINE.INI", ini);
  }

  fs::path work_host() const { return tree() / "W" / "N1" / "~DUP1"; }
  fs::path results() const { return tree() / "NODE1" / "VEXTREL.RES"; }

  // vextrel -a<upload> <work directory>, as PCBTEST.BAT starts it.
  RunResult check(const std::string& upload_name, int child_limit_s = 120,
                  const std::string& work = kWork) {
    const std::string path = std::string("C:\\PCB\\UPLOAD\\") + upload_name;
    const std::string host_path_list = (tree() / "BIN").string() + ":" + std::getenv("PATH");
    return box_.run({(tree() / "VEXTREL" / "VEXTREL").string(), "-a" + path, work},
                    tree() / "NODE1",
                    {{"VEXTREL_DRIVES", "C=" + tree().string()},
                     {"PATH", host_path_list},
                     {"VEXTREL_CHILD_TIMEOUT", std::to_string(child_limit_s)},
                     {"VX_HANG_PIDS", (tree() / "hang.pids").string()},
                     {"VX_ARGS_FILE", (tree() / "args.txt").string()},
                     {"TMP", (tree() / "SWAP").string()}},
                    120);
  }

  // Whatever a dearchiving could have left behind in the sandbox.
  std::vector<std::string> processes_in_tree() const { return processes_under(tree()); }

  // An upload under C:\PCB\UPLOAD; a "\" in the name is a directory of the DOS path.
  void upload(std::string name, const std::string& bytes) {
    std::replace(name.begin(), name.end(), '\\', '/');
    write_host_file(tree() / "PCB" / "UPLOAD" / name, bytes);
  }

  // An upload of the kind holding `members`.
  void upload_archive(const KindInfo& k, const Members& members, const std::string& stem) {
    const std::string made = make_archive(k, members, stem);
    fs::rename(made, tree() / "PCB" / "UPLOAD" / (stem + k.suffix));
  }

  std::string log() const { return read_host_file(tree() / "VEXTREL" / "VEXTREL.LOG"); }

  // The tree without the installation's own files (store and log change in every run).
  std::map<std::string, std::string> everything_but_store() const {
    return tree_snapshot(tree(), tree() / "VEXTREL");
  }

  // The checker goes on only once the dearchiver's processes are killed and reaped, so they
  // are gone when it returns; this still waits for a process to go, up to a minute, polling,
  // far short of the 1000 s the stray `sleep 1000` of HANG.EXE lives if nobody kills it.
  static bool process_ends(const std::string& pid, const std::string& started) {
    for (int i = 0; i < 1200; ++i) {
      if (process_gone(pid, started)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return process_gone(pid, started);
  }

  const KindInfo& kind(Kind wanted) const {
    for (const KindInfo& k : kinds()) {
      if (k.kind == wanted) return k;
    }
    return kinds().front();
  }

  // Each archive type holding a ZIP archive and a text: the ZIP's members are counted, new
  // the first time and known the second.
  void expect_the_zip_inside_each_type_counted() {
    for (Kind k : {Kind::arj, Kind::lzh, Kind::rar}) {
      const KindInfo& info = kind(k);
      SCOPED_TRACE(info.adapter);
      const std::string tag = info.suffix;
      const std::string inner = build_zip({{"M1.TXT", "member one of " + tag},
                                           {"M2.EXE", "member two of " + tag}}).bytes;
      upload_archive(info, {{"README.TXT", "not counted " + tag}, {"INNER.ZIP", inner}}, "PACK");
      const std::string name = std::string("PACK") + info.suffix;
      for (const bool known : {false, true}) {
        const RunResult run = check(name);
        EXPECT_EQ(run.status, known ? 2 : 0) << run.output;
        EXPECT_EQ(read_host_file(results()),
                  known ? "Failed\r\n2\r\n1\r\n2\r\n1\r\n" : "Passed\r\n2\r\n1\r\n0\r\n0\r\n");
        EXPECT_FALSE(fs::exists(work_host()));
      }
      // The second run found both members known, under the ZIP's path in the work directory.
      EXPECT_NE(log().find(std::string("Dupe: ") + kWork + "\\INNER.ZIP -> M2.EXE"),
                std::string::npos)
          << log();
      fs::remove(results());
    }
  }

  // A hostile upload: the run ends as for any other archive, with nothing counted and
  // nothing outside the work directory created or changed.
  void expect_nothing_changed_by(const std::string& name, const std::string& bytes) {
    SCOPED_TRACE(name);
    upload(name, bytes);
    const auto before = everything_but_store();
    const RunResult run = check(name);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(fs::exists(results()));   // nothing counted: no ZIP but through a link
    EXPECT_EQ(everything_but_store(), before) << run.output;
    EXPECT_FALSE(fs::exists(work_host()));   // so the next upload starts clean
  }

  // HANG.EXE under a limit of 2 s: the run goes on, and neither it nor its child is left.
  void expect_a_hanging_dearchiver_killed() {
    upload("STUCK.HNG", "whatever");
    const RunResult run = check("STUCK.HNG", 2);
    EXPECT_NE(run.status, 124) << "the checker waited for ever: " << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(fs::exists(results()));
    EXPECT_FALSE(fs::exists(work_host()));
    std::istringstream pids(read_host_file(tree() / "hang.pids"));
    std::string pid, started;
    int seen = 0;
    while (pids >> pid >> started) {
      ++seen;
      const bool ended = process_ends(pid, started);
      EXPECT_TRUE(ended) << "process " << pid << " still runs";
      if (!ended) kill(std::stoi(pid), SIGKILL);
    }
    EXPECT_EQ(seen, 2);
  }

  // ARGS.EXE writes down its arguments: the ARG type's command word, the upload's host path
  // whole, its switches one by one as written, the work directory's host path and "/".
  void expect_arguments_as_written(const std::string& upload_name) {
    upload(upload_name, "anything");
    const RunResult run = check(upload_name);
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string expected = "e\n" + (tree() / "PCB" / "UPLOAD" / upload_name).string() +
                                 "\n-&\n$HOME\n`id`;\n" + work_host().string() + "/\n";
    EXPECT_EQ(read_host_file(tree() / "args.txt"), expected);
    EXPECT_FALSE(fs::exists(work_host()));
  }
};

TEST_F(DearchiveRun, AnArjOfTextFilesOnlyCountsNothing) {
  upload_archive(kind(Kind::arj), {{"README.TXT", "read me"}, {"DOCS\\NOTE.TXT", "a note"}}, "TEXTS");
  const RunResult run = check("TEXTS.ARJ");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_FALSE(fs::exists(results()));
  EXPECT_FALSE(fs::exists(work_host()));
  EXPECT_NE(log().find("Processed: 0  Dupes: 0 Exes: 0 Dupes: 0"), std::string::npos) << log();
}

TEST_F(DearchiveRun, TheZipInsideEachArchiveTypeIsCountedMemberByMember) {
  expect_the_zip_inside_each_type_counted();
}

// The argument line reaches the dearchiver split at blanks and never read by a shell: "-&"
// is an argument (a shell would run the line in the background), "$HOME", "`id`" and ";"
// arrive as written. Absolute DOS paths arrive as host paths.
TEST_F(DearchiveRun, TheArgumentsArriveOneByOneAsWritten) {
  expect_arguments_as_written("SHOW.ARG");
}

TEST_F(DearchiveRun, ADearchiverThatFailsLeavesNothingWalked) {
  upload("BROKEN.ARJ", "this is no ARJ archive at all\r\n");
  upload("BROKEN.RAR", "nor is this a RAR archive\r\n");
  for (const char* name : {"BROKEN.ARJ", "BROKEN.RAR"}) {
    const RunResult run = check(name);
    EXPECT_EQ(run.status, 0) << name << run.output;
    EXPECT_FALSE(fs::exists(results())) << name;
    EXPECT_FALSE(fs::exists(work_host())) << name;
  }
}

TEST_F(DearchiveRun, ADearchiverThatNeverEndsIsKilledWithItsChildren) {
  expect_a_hanging_dearchiver_killed();
}

TEST_F(DearchiveRun, AWorkDirectoryLeftOverIsRemovedAtStartUp) {
  write_host_file(work_host() / "OLD.TXT", "from an interrupted run");
  write_host_file(work_host() / "SUB" / "DEEP" / "OLD.ZIP", "a half-unpacked archive");
  write_host_file(work_host() / ".HIDDEN", "hidden");
  // The checker's mark on the work directories it makes (docs/work-directory.md).
  const std::string mark = "vextrel work directory";
  ASSERT_EQ(setxattr(work_host().c_str(), "user.vextrel.work", mark.data(), mark.size(), 0), 0);
  chmod((work_host() / "OLD.TXT").c_str(), 0444);
  chmod((work_host() / "SUB" / "DEEP" / "OLD.ZIP").c_str(), 0444);
  upload("PLAIN.TXT", "a plain upload");
  const RunResult run = check("PLAIN.TXT");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(read_host_file(results()), "Passed\r\n1\r\n0\r\n0\r\n0\r\n");
  EXPECT_FALSE(fs::exists(work_host()));
}

// Archives that aim outside the work directory. Whatever each dearchiver makes of them,
// nothing outside the work directory is created or changed, no file reached through a link
// is counted, and the run ends as for any other archive.
TEST_F(DearchiveRun, HostileMembersChangeNothingOutsideTheWorkDirectory) {
  const std::string secret = build_zip({{"S1.TXT", "outside member"}}).bytes;
  write_host_file(outside() / "SECRET.ZIP", secret);
  write_host_file(outside() / "LOCKED.ZIP", secret);
  chmod((outside() / "LOCKED.ZIP").c_str(), 0444);
  const std::string abs_target = (outside() / "abs.txt").string();
  std::vector<std::pair<std::string, std::string>> cases;   // upload name, bytes

  auto arj_renamed = [&](const std::string& placeholder, const std::string& name) {
    std::string bytes = make_arj({{"A.TXT", "a"}, {placeholder, "x"}}, "renamed");
    EXPECT_TRUE(rename_arj_member(bytes, placeholder, name)) << name;
    return bytes;
  };
  cases.push_back({"UP1.ARJ", arj_renamed("sub/aa/zz/escape.txt", "sub/../../escape.txt")});
  cases.push_back({"UP2.ARJ", arj_renamed(std::string(abs_target.size(), 'q'), abs_target)});
  cases.push_back({"UP3.ARJ", arj_renamed("xhidden.txt", ".hidden.txt")});
  // arj makes a host file whose name holds the backslash, which no DOS path can name.
  cases.push_back({"UP11.ARJ", arj_renamed("aa_b.txt", "aa\\b.txt")});
  {
    const fs::path src = tree() / "hard-src";
    write_host_file(src / "FIRST.ZIP", secret);
    fs::create_hard_link(src / "FIRST.ZIP", src / "SECOND.ZIP");
    const RunResult made = box_.run({"arj", "a", "-y", "HARD.ARJ", "FIRST.ZIP", "SECOND.ZIP"}, src);
    ASSERT_EQ(made.status, 0) << made.output;
    cases.push_back({"UP4.ARJ", read_host_file(src / "HARD.ARJ")});
    fs::remove_all(src);
  }
  cases.push_back({"UP5.LZH", build_lzh({{"..\\..\\escape.txt", "x"}})});
  cases.push_back({"UP6.LZH", build_lzh({{abs_target, "x"}})});
  {
    LzhMember link("S.ZIP|" + (outside() / "SECRET.ZIP").string(), "", 1);
    link.method = "-lhd-";
    link.os = 'U';
    link.unix_mode = 0120777;
    LzhMember dir_link("lnk|" + outside().string(), "", 1);
    dir_link.method = "-lhd-";
    dir_link.os = 'U';
    dir_link.unix_mode = 0120777;
    LzhMember through("lnk/escape.txt", "x", 1);
    through.os = 'U';
    cases.push_back({"UP7.LZH", build_lzh({link, dir_link, through})});
  }
  cases.push_back({"UP8.LZH", build_lzh({{".hidden", "h"}, {"SUB\\.X", "x"}})});
  cases.push_back({"UP9.RAR", build_rar({{"DOCS\\..\\..\\escape.txt", "x"}}).bytes});
  {
    RarMember link("L.ZIP", (outside() / "LOCKED.ZIP").string());
    link.host_os = 3;
    link.attributes = 0120777;
    RarMember fifo("PIPE.ZIP", "");
    fifo.host_os = 3;
    fifo.attributes = 0010644;
    cases.push_back({"UP10.RAR", build_rar({link, fifo}).bytes});
  }
  for (const auto& [name, bytes] : cases) expect_nothing_changed_by(name, bytes);
  struct stat st {};
  ASSERT_EQ(stat((outside() / "LOCKED.ZIP").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
}

// An ARJ upload whose name a command line would read as a redirection is never handed to the
// dearchiver: it is checked by its own signature, and the log says why.
TEST_F(DearchiveRun, AnUploadNamedLikeARedirectionIsCheckedAsAFile) {
  upload_archive(kind(Kind::arj), {{"INNER.ZIP", build_zip({{"M.TXT", "m"}}).bytes}}, "X");
  fs::rename(tree() / "PCB" / "UPLOAD" / "X.ARJ", tree() / "PCB" / "UPLOAD" / "A>B.ARJ");
  const auto before = everything_but_store();
  const RunResult run = check("A>B.ARJ");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(read_host_file(results()), "Passed\r\n1\r\n0\r\n0\r\n0\r\n");
  EXPECT_NE(log().find("Not dearchived, the name cannot go on a command line: "
                       "C:\\PCB\\UPLOAD\\A>B.ARJ"), std::string::npos) << log();
  fs::remove(results());
  EXPECT_EQ(everything_but_store(), before);   // no file named B.ARJ or the like appeared
}

// A deflate stream of 1 + 258 * pairs zero bytes in one dynamic-Huffman block: a literal 0,
// then (length 258, distance 1) pairs of two one-bit codes each, four to a byte. About a
// thousand bytes of output per byte of stream.
std::string deflated_zeros(std::uint32_t pairs) {
  std::string out;
  std::uint32_t bits = 0;
  int count = 0;
  auto put = [&](std::uint32_t value, int n) {   // n bits, least significant first
    for (int i = 0; i < n; ++i) {
      bits |= ((value >> i) & 1u) << count;
      if (++count == 8) {
        out.push_back(static_cast<char>(bits));
        bits = 0;
        count = 0;
      }
    }
  };
  auto code = [&](std::uint32_t value, int n) {  // a Huffman code, most significant first
    for (int i = n - 1; i >= 0; --i) put((value >> i) & 1u, 1);
  };
  put(1, 1);    // the last block
  put(2, 2);    // dynamic Huffman codes
  put(29, 5);   // 286 literal/length codes
  put(1, 5);    // 2 distance codes
  put(14, 4);   // 18 code length codes, in the order 16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14 1
  const int order_lengths[18] = {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2};
  for (int length : order_lengths) put(static_cast<std::uint32_t>(length), 3);
  // Code length codes: 18 is "0", 1 is "10", 2 is "11". Literal/length lengths: 0 has 2,
  // 1-255 none, 256 (end) 2, 257-284 none, 285 (length 258) 1; both distance codes 1.
  code(3, 2);                       // literal 0: length 2
  code(0, 1); put(138 - 11, 7);     // 138 zeros
  code(0, 1); put(117 - 11, 7);     // 117 zeros
  code(3, 2);                       // 256: length 2
  code(0, 1); put(28 - 11, 7);      // 28 zeros
  code(2, 2);                       // 285: length 1
  code(2, 2); code(2, 2);           // distance codes 0 and 1: length 1
  // Codes: 285 "0", literal 0 "10", end "11"; distance 0 "0".
  code(2, 2);                       // the literal 0
  std::uint32_t left = pairs;
  while (left > 0 && count != 0) {
    code(0, 1); code(0, 1);
    --left;
  }
  out.append(left / 4, '\0');        // four pairs a byte
  for (std::uint32_t i = 0; i < left % 4; ++i) { code(0, 1); code(0, 1); }
  code(3, 2);                       // end of block
  if (count != 0) out.push_back(static_cast<char>(bits));
  return out;
}

// An LZH of forty thousand members under a 2 s limit: the limit ends the dearchiving in its
// listings or its extraction; when the run is over no process of it is alive, nothing is
// written into the work directory any more, and the directory is gone.
TEST_F(DearchiveRun, TheTimeLimitEndsALongExtractionAndNothingOfItStays) {
  std::vector<LzhMember> members;
  for (int i = 0; i < 40000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%05d.TXT", i);
    members.emplace_back(name, "x");
  }
  upload("MANY.LZH", build_lzh(members));
  const auto before = everything_but_store();
  const RunResult run = check("MANY.LZH", 2);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(processes_in_tree(), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(work_host()));
  EXPECT_FALSE(fs::exists(results()));
  EXPECT_EQ(everything_but_store(), before);
  EXPECT_NE(log().find("Not dearchived, the time limit ended its dearchiving: "
                       "C:\\PCB\\UPLOAD\\MANY.LZH"), std::string::npos) << log();
}

// A ZIP bomb (about three gigabytes of zeros in three megabytes) given to unzip under
// another extension: the limit ends it, and unzip never re-creates the work directory.
TEST_F(DearchiveRun, TheTimeLimitEndsAZipBomb) {
  const std::uint32_t pairs = 12000000;
  ZipImage bomb = build_zip({{"ZEROS.BIN", deflated_zeros(pairs)}});
  // Deflated (method 8), version 2.0; the CRC is never reached before the limit.
  put_le16(bomb.bytes, 4, 20);
  put_le16(bomb.bytes, 8, 8);
  put_le32(bomb.bytes, 22, 1 + 258u * pairs);
  const std::size_t central = static_cast<std::size_t>(bomb.header_offsets[0]);
  put_le16(bomb.bytes, central + 10, 8);
  put_le32(bomb.bytes, central + 24, 1 + 258u * pairs);
  upload("BOMB.SFX", bomb.bytes);
  const auto before = everything_but_store();
  const RunResult run = check("BOMB.SFX", 1);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(processes_in_tree(), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(work_host()));
  EXPECT_EQ(everything_but_store(), before);
  EXPECT_NE(log().find("Not dearchived, the time limit ended its dearchiving: "
                       "C:\\PCB\\UPLOAD\\BOMB.SFX"), std::string::npos) << log();
}

// "-y >NUL" in the switches: the runner drops the redirection and what follows it, so the
// work directory never reaches the dearchiver, which makes and extracts nothing.
TEST_F(DearchiveRun, ARedirectionInTheSwitchesExtractsNothingAnywhere) {
  install("vextrel", "-y >NUL");
  upload_archive(kind(Kind::arj), {{"INNER.ZIP", build_zip({{"M.TXT", "m"}}).bytes}}, "QUIET");
  const auto before = everything_but_store();
  const RunResult run = check("QUIET.ARJ");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_FALSE(fs::exists(results()));
  EXPECT_EQ(everything_but_store(), before);   // no C:\NODE1\-y, nothing extracted
  EXPECT_NE(log().find("Not dearchived, its dearchiver found no archive or no work directory "
                       "in its arguments: C:\\PCB\\UPLOAD\\QUIET.ARJ"), std::string::npos)
      << log();
}

// "[X].ARJ" is a pattern to arj that matches X.ARJ: the upload itself is what is counted.
TEST_F(DearchiveRun, AnUploadNamedLikeAPatternIsCountedItself) {
  upload_archive(kind(Kind::arj),
                 {{"INNER.ZIP", build_zip({{"M1.TXT", "the upload's"}, {"M2.EXE", "own"}}).bytes}},
                 "PATTERN");
  fs::rename(tree() / "PCB" / "UPLOAD" / "PATTERN.ARJ", tree() / "PCB" / "UPLOAD" / "[X].ARJ");
  upload_archive(kind(Kind::arj),
                 {{"INNER.ZIP", build_zip({{"D1.TXT", "a"}, {"D2.TXT", "b"}, {"D3.TXT", "c"}}).bytes}},
                 "X");
  const RunResult run = check("[X].ARJ");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(read_host_file(results()), "Passed\r\n2\r\n1\r\n0\r\n0\r\n");
  EXPECT_FALSE(fs::exists(work_host()));
}

// An ARJ member stored as "A\B.ZIP", as DOS archivers store names, lands in A and its
// members are counted.
TEST_F(DearchiveRun, AZipStoredWithDosSeparatorsInAnArjIsCounted) {
  const std::string inner = build_zip({{"M1.TXT", "in a folder"}, {"M2.EXE", "on DOS"}}).bytes;
  std::string bytes = make_arj({{"A/B.ZIP", inner}}, "dossep");
  ASSERT_TRUE(rename_arj_member(bytes, "A/B.ZIP", "A\\B.ZIP"));
  upload("DOSSEP.ARJ", bytes);
  for (const bool known : {false, true}) {
    const RunResult run = check("DOSSEP.ARJ");
    EXPECT_EQ(run.status, known ? 2 : 0) << run.output;
    EXPECT_EQ(read_host_file(results()),
              known ? "Failed\r\n2\r\n1\r\n2\r\n1\r\n" : "Passed\r\n2\r\n1\r\n0\r\n0\r\n");
    EXPECT_FALSE(fs::exists(work_host()));
  }
  EXPECT_NE(log().find(std::string("Dupe: ") + kWork + "\\A\\B.ZIP -> M2.EXE"), std::string::npos)
      << log();
}

// Every dearchiving that gives nothing to count says why in the log, one entry an archive.
TEST_F(DearchiveRun, EachFailedDearchivingIsLoggedWithItsReason) {
  std::string hostile = make_arj({{"A.TXT", "a"}, {"sub/aa/zz/escape.txt", "x"}}, "hostile");
  ASSERT_TRUE(rename_arj_member(hostile, "sub/aa/zz/escape.txt", "sub/../../escape.txt"));
  std::string damaged = build_rar({{"README.TXT", "a text whose bytes are damaged"}}).bytes;
  damaged[damaged.find("whose")] ^= 0x20;
  // A path of 59 characters and a work directory of 58, the longest that DOS paths get, with
  // the default switches: a command line of 134 characters, more than DOS takes.
  const std::string deep = "SUBDIR01\\SUBDIR02\\SUBDIR03\\SUBD4\\";
  const std::string long_work = "C:\\W\\N1\\WORKDIR1\\WORKDIR2\\WORKDIR3\\WORKDIR4\\WORKDIR5\\~DUP1";
  fs::create_directories(tree() / "W" / "N1" / "WORKDIR1" / "WORKDIR2" / "WORKDIR3" / "WORKDIR4" /
                         "WORKDIR5");
  struct Case {
    std::string upload;
    std::string bytes;
    std::string arj_parms;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"HOSTILE.ARJ", hostile, "-& -y -n -jo", "its dearchiver refused an unsafe member"},
      {"BROKEN.ARJ", "this is no ARJ archive at all\r\n", "-& -y -n -jo",
       "it is not an archive of its type"},
      {"DAMAGED.RAR", damaged, "-& -y -n -jo", "its dearchiver failed"},
      {deep + "LONGTAIL.ARJ", hostile, "-& -y -n -jo", "its command tail is over 126 characters"},
      {"TWICE.ARJ", hostile, "-y >A >B", "the program runner gave 0600h"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.upload);
    install("vextrel", c.arj_parms);
    upload(c.upload, c.bytes);
    const bool long_one = c.upload.starts_with(deep);
    const RunResult run = long_one ? check(c.upload, 120, long_work) : check(c.upload);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(fs::exists(results()));
    EXPECT_FALSE(fs::exists(work_host()));
    EXPECT_TRUE(fs::is_empty(tree() / "W" / "N1" / "WORKDIR1" / "WORKDIR2" / "WORKDIR3" /
                             "WORKDIR4" / "WORKDIR5"));
    EXPECT_NE(log().find("\r\r\nNot dearchived, " + c.reason + ": C:\\PCB\\UPLOAD\\" + c.upload),
              std::string::npos) << log();
  }
}

// A dearchiver that ends the run (its swap file deleted: the checker cannot read itself back
// and ends with status 255): the log keeps what was gathered before it ran.
TEST_F(DearchiveRun, ARunThatTheDearchiverEndsKeepsItsLog) {
  upload("GONE.DEL", "whatever");
  const RunResult run = check("GONE.DEL");
  EXPECT_EQ(run.status, 255) << run.output;
  EXPECT_NE(log().find(") Scanning C:\\PCB\\UPLOAD\\GONE.DEL"), std::string::npos) << log();
  EXPECT_EQ(processes_in_tree(), std::vector<std::string>{});
}

TEST_F(DearchiveRun, TheOs2ProfilePassesAnArjOver) {
  install("vextrel-os2");
  upload_archive(kind(Kind::arj), {{"INNER.ZIP", build_zip({{"M.TXT", "m"}}).bytes}}, "OS2");
  const RunResult run = check("OS2.ARJ");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_FALSE(fs::exists(results()));
  EXPECT_FALSE(fs::exists(work_host()));
  EXPECT_NE(log().find("Processed: 0  Dupes: 0 Exes: 0 Dupes: 0"), std::string::npos) << log();
}

// The host profile with the same real dearchivers, started directly: the adapters get their
// arguments one by one, so the names that the DOS profile must keep off its command line
// are dearchived, and nothing of the DOS command tail's limits holds.
class HostDearchiveRun : public DearchiveRun {
 protected:
  HostDearchiveRun() { install("vextrel-host"); }
};

TEST_F(HostDearchiveRun, TheZipInsideEachArchiveTypeIsCountedMemberByMember) {
  expect_the_zip_inside_each_type_counted();
}

// Names with blanks and redirection signs reach the adapter whole, as one argument each,
// the work directory's blank included, and their archives are dearchived and counted.
TEST_F(HostDearchiveRun, UploadsNamedWithBlanksOrRedirectionsAreDearchived) {
  const std::string spaced_work = "C:\\W\\N1\\node one\\~DUP1";
  fs::create_directories(tree() / "W" / "N1" / "node one");
  int n = 0;
  for (const char* name : {"New Upload.ARJ", "A>B.ARJ", "x;y $(id).ARJ"}) {
    SCOPED_TRACE(name);
    const std::string tag = std::to_string(++n);
    upload_archive(kind(Kind::arj),
                   {{"INNER.ZIP", build_zip({{"M" + tag + ".TXT", "member " + tag}}).bytes}}, "X");
    fs::rename(tree() / "PCB" / "UPLOAD" / "X.ARJ", tree() / "PCB" / "UPLOAD" / name);
    const auto before = everything_but_store();
    const RunResult run = check(name, 120, spaced_work);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(read_host_file(results()), "Passed\r\n1\r\n0\r\n0\r\n0\r\n");
    EXPECT_FALSE(fs::exists(tree() / "W" / "N1" / "node one" / "~DUP1"));
    fs::remove(results());
    EXPECT_EQ(everything_but_store(), before);   // no B.ARJ, no "y", nothing run
  }
  EXPECT_EQ(log().find("cannot go on a command line"), std::string::npos) << log();
}

// The switches are the sysop's words, split at blanks and never read by a shell; the paths
// arrive whole, as host paths; ">NUL" is an argument like any other.
TEST_F(HostDearchiveRun, TheArgumentsArriveOneByOneAsWritten) {
  expect_arguments_as_written("MY SHOW.ARG");   // a blank in the upload's name
}

TEST_F(HostDearchiveRun, ARedirectionInTheSwitchesIsOnlyAnArgument) {
  install("vextrel-host", "-y >NUL");
  upload_archive(kind(Kind::arj), {{"INNER.ZIP", build_zip({{"M.TXT", "quiet"}}).bytes}}, "QUIET");
  const RunResult run = check("QUIET.ARJ");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(read_host_file(results()), "Passed\r\n1\r\n0\r\n0\r\n0\r\n");
  EXPECT_FALSE(fs::exists(tree() / "NODE1" / "NUL"));
}

// A path and a work directory far past the DOS command tail's 126 characters.
TEST_F(HostDearchiveRun, LongPathsAreDearchivedWhole) {
  std::string deep;
  for (int i = 0; i < 4; ++i) deep += std::string(30, static_cast<char>('A' + i)) + "\\";
  std::string work = "C:\\W\\N1";
  for (int i = 0; i < 3; ++i) work += "\\" + std::string(30, static_cast<char>('P' + i));
  std::string work_dirs = work.substr(3);
  std::replace(work_dirs.begin(), work_dirs.end(), '\\', '/');
  fs::create_directories(tree() / work_dirs);
  work += "\\~DUP1";
  upload_archive(kind(Kind::arj), {{"INNER.ZIP", build_zip({{"M.TXT", "deep"}}).bytes}}, "DEEP");
  std::string dirs = deep;
  std::replace(dirs.begin(), dirs.end(), '\\', '/');
  fs::create_directories(tree() / "PCB" / "UPLOAD" / dirs);
  fs::rename(tree() / "PCB" / "UPLOAD" / "DEEP.ARJ", tree() / "PCB" / "UPLOAD" / dirs / "DEEP.ARJ");
  const RunResult run = check(deep + "DEEP.ARJ", 120, work);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(read_host_file(results()), "Passed\r\n1\r\n0\r\n0\r\n0\r\n");
}

TEST_F(HostDearchiveRun, ADearchiverThatNeverEndsIsKilledWithItsChildren) {
  expect_a_hanging_dearchiver_killed();
  EXPECT_NE(log().find("Not dearchived, the time limit ended its dearchiving: "
                       "C:\\PCB\\UPLOAD\\STUCK.HNG"), std::string::npos) << log();
}

TEST_F(HostDearchiveRun, HostileMembersChangeNothingOutsideTheWorkDirectory) {
  std::string up = make_arj({{"A.TXT", "a"}, {"sub/aa/zz/escape.txt", "x"}}, "renamed");
  ASSERT_TRUE(rename_arj_member(up, "sub/aa/zz/escape.txt", "sub/../../escape.txt"));
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"UP1.ARJ", up},
      {"UP5.LZH", build_lzh({{"..\\..\\escape.txt", "x"}})},
      {"UP9.RAR", build_rar({{"DOCS\\..\\..\\escape.txt", "x"}}).bytes},
  };
  for (const auto& [name, bytes] : cases) {
    expect_nothing_changed_by(name, bytes);
    EXPECT_NE(log().find("Not dearchived, its dearchiver refused an unsafe member: C:\\PCB\\UPLOAD\\" +
                         name), std::string::npos) << log();
  }
}

}  // namespace
}  // namespace vx::test
