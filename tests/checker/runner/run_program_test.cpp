/*
 * Runs child programs through run_program on the DOS machine and checks what the child sees, what
 * result comes back and what is left behind. A watch on the host's fork captures the machine at
 * the moment the child starts, while the caller is swapped out to expanded memory, extended memory
 * or a file. Comparing that state with snapshots taken before and after shows both that the swap
 * happened and that it was undone. A result with a high byte of zero is the exit code of a child
 * that ended normally.
 */
#include "checker/runner/run_program.h"

#include <sys/stat.h>

#include <map>
#include <set>

#include <string>
#include <vector>

#include "checker/runner/swap_layout.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_version.h"
#include "platform/dos/dos_handles.h"
#include "platform/file_stream.h"
#include "tests/checker/runner/swap_fixture.h"

namespace vx::runner {
namespace {

// The three fields describe the latest run(). If no child starts, `during` and `tmp_during` keep
// what an earlier run left in them, so only `started` tells whether they are current.
class RunProgramTest : public RunnerTest {
 protected:
  RunProgramTest() { echoargs_on_path(); }
  // Runs with a fork watch; `during` is the state while the child runs.
  std::uint16_t run(std::string_view program, std::string_view parameters,
                    std::uint16_t methods = 7, const std::vector<std::string>* env = nullptr) {
    // The callback has to take the snapshot itself: once run_program returns, the caller is back
    // in memory and the swap can no longer be seen.
    ForkWatch watch([&] {
      during = snapshot();
      tmp_during = listing(host_path("C:\\TMP"));
    });
    HostCallsScope scope(watch);
    std::uint16_t r = run_program(program, parameters, methods, 0xFFFF, env);
    // A run refused before the fork leaves the count at zero.
    started = watch.forks > 0;
    return r;
  }
  MachineSnapshot during;
  std::set<std::string> tmp_during;
  bool started = false;
};

TEST_F(RunProgramTest, MediaAreTriedInOrder) {
  struct Case {
    // No value means the machine has no memory of that kind.
    std::optional<std::uint32_t> ems, xms;
    std::uint16_t methods;
    int medium;   // MEDIUM_* seen while the child runs
  };
  // 7 allows all three media, tried as expanded memory, extended memory, then file. SWAP_XMS_FIRST
  // exchanges the first two, and a medium that is absent or too small passes the turn to the next.
  const Case cases[] = {
      {4096, 4096, 7, 1},
      {4096, 4096, 7 | SWAP_XMS_FIRST, 2},
      {4096, 4096, SWAP_XMS | SWAP_FILE, 2},
      {std::nullopt, 4096, 7, 2},
      {64, 4096, 7, 2},              // expanded memory too small
      {64, 64, 7, 4},                // both too small: the swap file
      {std::nullopt, std::nullopt, 7, 4},
      {4096, std::nullopt, SWAP_FILE, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.methods << " ems " << c.ems.value_or(0) << " xms " << c.xms.value_or(0));
    machine_with(c.ems, c.xms);
    MachineSnapshot before = snapshot();
    std::set<std::string> tmp_before = listing(host_path("C:\\TMP"));
    EXPECT_EQ(run("ECHOARGS", "x", c.methods), 0);
    ASSERT_TRUE(started);
    // Exactly one medium may be in use. A handle on another would mean that a medium tried and
    // given up was not released.
    EXPECT_EQ(during.ems_handles, c.medium == 1 ? 1u : 0u);
    EXPECT_EQ(during.xms_handles, c.medium == 2 ? 1u : 0u);
    // The swap file shows up as one more entry in C:\TMP while the child runs, and has to be gone
    // again afterwards.
    EXPECT_EQ(tmp_during.size(), tmp_before.size() + (c.medium == 4 ? 1 : 0));
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(listing(host_path("C:\\TMP")), tmp_before);
  }
}

TEST_F(RunProgramTest, CallerIsReallySwappedOutAndReadBack) {
  // The first round swaps to expanded memory. The second has neither kind of memory, so the file
  // is used.
  for (std::optional<std::uint32_t> ems : {std::optional<std::uint32_t>(4096), std::optional<std::uint32_t>()}) {
    machine_with(ems, std::nullopt);
    MachineSnapshot before = snapshot();
    ASSERT_EQ(run("ECHOARGS", ""), 0);
    // While the child ran, the caller kept only its resident part and its environment.
    std::vector<dos::McbInfo> owned;
    for (const dos::McbInfo& b : during.chain) {
      if (b.owner == dos::machine().psp()) owned.push_back(b);
    }
    // The chain is in memory order: the environment block comes first, then the program's own
    // block, which starts at the PSP and has shrunk to the resident part.
    ASSERT_EQ(owned.size(), 2u);
    EXPECT_EQ(owned[1].data(), dos::machine().psp());
    EXPECT_EQ(owned[1].size, kResidentParagraphs);
    // The divide error vector must point into the PSP's segment, where the resident part stays,
    // because a handler in the swapped-out memory would no longer be there.
    EXPECT_EQ(during.vectors[0], (dos::FarPtr{kDivideHandler, dos::machine().psp()}));
    // The caller's memory differs while the child runs and is equal again below, so its contents
    // really went out and came back.
    EXPECT_NE(during.owned_bytes, before.owned_bytes);
    EXPECT_EQ(snapshot(), before);
  }
}

TEST_F(RunProgramTest, NoUsableMediumStartsNothingAndTouchesNothing) {
  machine_with(std::nullopt, std::nullopt);
  MachineSnapshot before = snapshot();
  // The swap file is not among the allowed methods, so without memory of either kind no medium is
  // left and the run ends before the fork.
  EXPECT_EQ(run("ECHOARGS", "x", SWAP_EMS | SWAP_XMS), 0x0101);
  EXPECT_FALSE(started);
  EXPECT_EQ(snapshot(), before);
  // The root of a drive always counts as a usable directory, so the swap file's place is
  // never missing; a disk without room for it is (SwapFileOnAFullDisk).
  EXPECT_EQ(snapshot(), before);
}

TEST_F(RunProgramTest, SwapFilePlaceSkipsReadOnlyDirectories) {
  machine_with(std::nullopt, std::nullopt);
  make_dir("C:\\TEMP");
  make_dir("C:\\WORK");
  ASSERT_EQ(change_directory("C:\\WORK"), DosError::ok);
  set("TEMP", "C:\\TEMP");
  struct Case {
    std::vector<std::string> read_only;
    std::string expected;   // where the swap file lies while the child runs
  };
  // The places are tried in the order TMP, TEMP, current directory, root of the drive. Each row
  // closes one more of them, so the swap file moves on by one.
  const Case cases[] = {
      {{}, "C:\\TMP"},
      {{"C:\\TMP"}, "C:\\TEMP"},
      {{"C:\\TMP", "C:\\TEMP"}, "C:\\WORK"},
      {{"C:\\TMP", "C:\\TEMP", "C:\\WORK"}, "C:\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    for (const std::string& d : c.read_only) chmod(host_path(d).c_str(), 0555);
    std::map<std::string, std::set<std::string>> seen;
    std::map<std::string, std::set<std::string>> after;
    const std::string dirs[] = {"C:\\TMP", "C:\\TEMP", "C:\\WORK", "C:\\"};
    std::map<std::string, std::set<std::string>> before;
    for (const std::string& d : dirs) before[d] = listing(host_path(d));
    // This test needs the listings of four directories during the run, so it sets up its own watch
    // instead of using run().
    ForkWatch watch([&] {
      for (const std::string& d : dirs) seen[d] = listing(host_path(d));
    });
    {
      HostCallsScope scope(watch);
      EXPECT_EQ(run_program("ECHOARGS", "", SWAP_FILE, 0xFFFF, nullptr), 0);
    }
    for (const std::string& d : dirs) {
      // One more entry in the expected directory and no change in the others shows that there is a
      // single swap file and where it lies.
      EXPECT_EQ(seen[d].size(), before[d].size() + (d == c.expected ? 1 : 0)) << d;
      EXPECT_EQ(listing(host_path(d)), before[d]) << d;
    }
    // The permissions are given back so that the next row starts with every directory writable.
    for (const std::string& d : c.read_only) chmod(host_path(d).c_str(), 0755);
  }
}

TEST_F(RunProgramTest, OldDosNamesTheSwapFileItself) {
  machine_with(std::nullopt, std::nullopt);
  dos::DosVersion saved = dos::dos_version();
  dos::set_dos_version(dos::DosVersion{2, 11});
  // Two names are taken, so the swap file has to count its last letter on from AAA over AAB to
  // AAC.
  write_file("C:\\TMP\\$$AAAAAA.AAA", "taken");
  write_file("C:\\TMP\\$$AAAAAA.AAB", "taken");
  EXPECT_EQ(run("ECHOARGS", ""), 0);
  // The version goes back before the second run, which depends on DOS making up the name.
  dos::set_dos_version(saved);
  EXPECT_EQ(tmp_during.count("$$AAAAAA.AAC"), 1u);
  EXPECT_EQ(listing(host_path("C:\\TMP")).count("$$AAAAAA.AAC"), 0u);
  // From DOS 3.0 on, DOS makes the name up: eight characters, no extension.
  EXPECT_EQ(run("ECHOARGS", ""), 0);
  std::set<std::string> made;
  for (const std::string& n : tmp_during) {
    // The two files written above are still there and start with $, so whatever is left over is
    // the new swap file.
    if (n[0] != '$') made.insert(n);
  }
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made.begin()->size(), 8u);
}

TEST_F(RunProgramTest, BatchFileRunsThroughTheCommandProcessor) {
  child("C:\\COMMAND.COM");
  write_file("C:\\BIN\\UNPACK.BAT", "@echo off\r\n");
  set("COMSPEC", "C:\\COMMAND.COM /E:512");
  EXPECT_EQ(run("UNPACK", "X.ARJ >C:\\OUT.TXT"), 0);
  std::string tail(during.tail.begin(), during.tail.end());
  // The tail is made of the options with their blank, /c, the full path of the batch file and the
  // parameters. The redirection is cut out, and the blank that stood before it remains.
  EXPECT_EQ(tail, "/E:512 /c C:\\BIN\\UNPACK.BAT X.ARJ ");
  EXPECT_EQ(read_file("C:\\OUT.TXT"),
            "[/E:512]\n[/c]\n[" + root() + "/BIN/UNPACK.BAT]\n[X.ARJ]\n");
  // Without a program name there is nothing to hand over, so the tail holds the options and no /c.
  EXPECT_EQ(run("", "", 7), 0);   // the command processor alone
  EXPECT_EQ(std::string(during.tail.begin(), during.tail.end()), "/E:512 ");
}

// A .BAT dearchiver with COMSPEC in host form still runs through the command processor.
TEST_F(RunProgramTest, BatchFileRunsThroughAComspecInHostForm) {
  child("C:\\COMMAND.COM");
  write_file("C:\\BIN\\UNPACK.BAT", "@echo off\r\n");
  set("COMSPEC", root() + "/COMMAND.COM /E:512");
  EXPECT_EQ(run("UNPACK", "X.ARJ >C:\\OUT.TXT"), 0);
  EXPECT_EQ(std::string(during.tail.begin(), during.tail.end()),
            "/E:512 /c C:\\BIN\\UNPACK.BAT X.ARJ ");
  EXPECT_EQ(read_file("C:\\OUT.TXT"),
            "[/E:512]\n[/c]\n[" + root() + "/BIN/UNPACK.BAT]\n[X.ARJ]\n");
}

TEST_F(RunProgramTest, RedirectionsReachTheChildAndAreUndone) {
  child("C:\\BIN\\CAT.EXE");
  write_file("C:\\IN.TXT", "from the file\n");
  EXPECT_EQ(run("CAT", "-e X.ZIP <C:\\IN.TXT >C:\\OUT.TXT"), 0);
  EXPECT_EQ(std::string(during.tail.begin(), during.tail.end()), "-e X.ZIP ");
  EXPECT_EQ(read_file("C:\\OUT.TXT"), "from the file\n");
  // The second run appends, so the line is in the file twice; a plain > would have left it there
  // once.
  EXPECT_EQ(run("CAT", "<C:\\IN.TXT >>C:\\OUT.TXT"), 0);
  EXPECT_EQ(read_file("C:\\OUT.TXT"), "from the file\nfrom the file\n");
  EXPECT_EQ(run("ECHOARGS", "-e X.ZIP >NUL"), 0);
  // NUL is a device, so redirecting to it must not create a file of that name.
  EXPECT_FALSE(exists("C:\\NUL"));
  // The caller's three standard handles must lead to their own host descriptors again after the
  // redirected runs.
  for (int h = 0; h < 3; ++h) EXPECT_EQ(dos::host_fd_of(static_cast<std::uint16_t>(h)), h);
}

TEST_F(RunProgramTest, ArgumentsArriveSeparatelyWithoutAShell) {
  write_file("C:\\UP\\X.ARJ", "a");
  // $HOME, the backquotes and -& arrive as typed because no host shell reads the line. Only the
  // DOS path is turned into its host form.
  EXPECT_EQ(run("ECHOARGS", "x -y -& C:\\UP\\X.ARJ $HOME `id` >C:\\OUT.TXT"), 0);
  EXPECT_EQ(read_file("C:\\OUT.TXT"),
            "[x]\n[-y]\n[-&]\n[" + root() + "/UP/X.ARJ]\n[$HOME]\n[`id`]\n");
}

TEST_F(RunProgramTest, ChildCannotSeeTheCallersOpenFiles) {
  child("C:\\BIN\\LISTFDS.EXE");
  // One file is opened as a FileStream and one through a DOS handle, since neither way may leak
  // into the child.
  FileStream database;
  ASSERT_EQ(database.open("C:\\DUPE.IDX", OpenMode::create, Share::deny_read_write), DosError::ok);
  std::uint16_t log = 0;
  ASSERT_EQ(dos::dos_create("C:\\VEXTREL.LOG", 0, log), DosError::ok);
  EXPECT_EQ(run("LISTFDS", ">C:\\OUT.TXT"), 0);
  EXPECT_EQ(read_file("C:\\OUT.TXT"), "0\n1\n2\n");
  EXPECT_EQ(run("LISTFDS", ""), 0);
  // Nor through the DOS handle table: only the five standard handles are open in it.
  for (int h = 5; h < dos::kHandleTableSize; ++h) {
    // 0xFF marks a free entry in the handle table.
    EXPECT_EQ(during.psp_area[dos::kPspHandleTable + h], 0xFF) << h;
  }
  EXPECT_NE(dos::host_fd_of(log), -1);   // and the caller has its log back
  EXPECT_EQ(dos::dos_close(log), DosError::ok);
  EXPECT_EQ(database.close(), DosError::ok);
}

TEST_F(RunProgramTest, EnvironmentGivenOrInherited) {
  child("C:\\BIN\\SHOWENV.EXE");
  // A given environment replaces the inherited one completely: the child sees these two strings
  // and nothing else.
  std::vector<std::string> env = {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\BIN"};
  EXPECT_EQ(run("SHOWENV", ">C:\\OUT.TXT", 7, &env), 0);
  EXPECT_EQ(read_file("C:\\OUT.TXT"), "COMSPEC=C:\\COMMAND.COM\nPATH=C:\\BIN\n");
  setenv("VX_MARK", "1", 1);
  EXPECT_EQ(run("SHOWENV", ">C:\\OUT.TXT"), 0);
  unsetenv("VX_MARK");
  EXPECT_NE(read_file("C:\\OUT.TXT").find("VX_MARK=1\n"), std::string::npos);
  // 40 strings of 1000 characters take 40 * 1001 = 40040 bytes with their NULs, more than the 32
  // KB a DOS environment can have, so the run is refused.
  std::vector<std::string> huge(40, std::string(1000, 'x'));
  EXPECT_EQ(run("SHOWENV", "", 7, &huge), 0x0400);
}

TEST_F(RunProgramTest, GivenEnvironmentIsABlockRightAfterTheResidentPart) {
  child("C:\\BIN\\SHOWENV.EXE");
  std::vector<std::string> env = {"A=1", "LONGER=some value"};   // 4 + 18 = 22 bytes
  std::vector<std::uint8_t> block;
  std::uint16_t env_word = 0;
  ForkWatch watch([&] {
    dos::DosMachine& m = dos::machine();
    // The first word of the parameter block is the segment of the child's environment. Both it and
    // the block are read during the fork, because the caller's own contents return to that memory
    // afterwards.
    env_word = m.memory().word(dos::linear(m.psp(), kResidentEpb));
    block.resize(48);
    m.memory().read(dos::linear(env_word, 0), block);
  });
  HostCallsScope scope(watch);
  EXPECT_EQ(run_program("SHOWENV", ">NUL", 7, 0xFFFF, &env), 0);
  EXPECT_EQ(env_word, dos::machine().psp() + kResidentParagraphs);
  // (22 + 32) rounded down to 16: 48 bytes, the strings, a NUL each and the rest NULs.
  std::string text(block.begin(), block.end());
  EXPECT_EQ(text, std::string("A=1\0LONGER=some value\0", 22) + std::string(26, '\0'));
}

TEST_F(RunProgramTest, MovedHandleTableIsCopiedBackForTheChild) {
  // A program that raised its handle count keeps a larger table outside its PSP.
  dos::DosMachine& m = dos::machine();
  std::uint16_t table = 0, largest = 0;
  // Two paragraphs are 32 bytes, one for each handle of the larger table.
  ASSERT_EQ(m.arena().allocate(2, m.psp(), table, largest), DosError::ok);
  dos::RealMemory& mem = m.memory();
  for (int h = 0; h < 32; ++h) mem.set_byte(dos::linear(table, static_cast<std::uint16_t>(h)), h < 5 ? static_cast<std::uint8_t>(h) : 0xFF);
  mem.set_word(dos::linear(m.psp(), dos::kPspHandleCount), 32);
  mem.set_far_ptr(dos::linear(m.psp(), dos::kPspHandlePointer), dos::FarPtr{0, table});
  // What stays in the PSP's own table is stale then; the child's five come from the moved one.
  mem.fill(dos::linear(m.psp(), dos::kPspHandleTable), 20, 0xFF);
  MachineSnapshot before = snapshot();
  EXPECT_EQ(run("ECHOARGS", ""), 0);
  // The child gets the standard layout, 20 handles with the pointer leading back to the PSP's own
  // table. The moved table lies outside the resident part and cannot be relied on while the caller
  // is swapped out.
  EXPECT_EQ(during.psp_area[dos::kPspHandleCount], 20);
  EXPECT_EQ(during.psp_area[dos::kPspHandlePointer + 2] | (during.psp_area[dos::kPspHandlePointer + 3] << 8), m.psp());
  for (int h = 0; h < 20; ++h) EXPECT_EQ(during.psp_area[dos::kPspHandleTable + h], h < 5 ? h : 0xFF) << h;
  // Afterwards the count of 32, the pointer to the moved table and the stale table in the PSP must
  // all be as they were.
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(m.handle_count(), 32);
}

TEST_F(RunProgramTest, ResultCodes) {
  child("C:\\BIN\\EXITCODE.EXE");
  child("C:\\BIN\\RAISE.EXE");
  write_file("C:\\BIN\\TEXT.DAT", "not a program");
  write_file("C:\\BIN\\ONLY.BAT", "rem");
  map_missing_drive('A');
  struct Case {
    std::string program;
    std::string parameters;
    std::uint16_t result;
  };
  // A child ended by a signal has the signal's number in the low byte: signal 2 gives 0102h and
  // signal 11 gives 020Bh. Failures to resolve the program, from 0200h to 0207h, share the high
  // byte 02h with the latter. TEXT.DAT resolves because its extension was given, and is refused
  // only on loading. The 127 characters of the last row are one more than a DOS command tail holds
  // beside its length byte and carriage return.
  const Case cases[] = {
      {"EXITCODE", "3", 0x0003},
      {"EXITCODE", "255", 0x00FF},
      {"RAISE", "2", 0x0102},
      {"RAISE", "11", 0x020B},
      {"NOWHERE", "", 0x0200},
      {"Q:X", "", 0x0201},                 // a drive that is not mapped
      {"C:\\NOPE\\X", "", 0x0202},
      {"A*", "", 0x0203},
      {"1:X", "", 0x0204},
      {"C:\\" + std::string(70, 'D') + "\\X", "", 0x0205},
      {std::string(80, 'N'), "", 0x0205},
      {"A:\\PKUNZIP", "", 0x0206},
      {"ONLY", "", 0x0207},                // no command processor known
      {"", "", 0x0207},
      {"TEXT.DAT", "", 0x0305},            // DOS refuses: not a program it can load
      {"ECHOARGS", "-e >A >B", 0x0600},
      {"ECHOARGS", "<C:\\MISSING.TXT", 0x0602},
      {"ECHOARGS", ">C:\\NODIR\\OUT.TXT", 0x0603},
      {"ECHOARGS", std::string(127, 'x'), 0x030A},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " " + c.parameters.substr(0, 20));
    MachineSnapshot before = snapshot();
    std::set<std::string> tmp_before = listing(host_path("C:\\TMP"));
    EXPECT_EQ(run(c.program, c.parameters), c.result);
    // Every outcome, success or failure at whatever stage, has to leave the machine, the temporary
    // directory and the standard handles as they were.
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(listing(host_path("C:\\TMP")), tmp_before);
    for (int h = 0; h < 3; ++h) EXPECT_EQ(dos::host_fd_of(static_cast<std::uint16_t>(h)), h);
  }
}

TEST_F(RunProgramTest, ChildPastTheTimeLimitIsAFailedRun) {
  child("C:\\BIN\\SLEEPER.EXE");
  dos::machine().set_child_time_limit_ms(300);
  MachineSnapshot before = snapshot();
  // The low byte 9 is the number of the kill signal that ends a child running past its limit.
  EXPECT_EQ(run("SLEEPER", ">NUL"), 0x0109);
  EXPECT_EQ(snapshot(), before);
  // The machine tells the time limit apart from a kill from outside, which gives 0109h too.
  EXPECT_TRUE(dos::machine().child_timed_out());
  EXPECT_EQ(run("ECHOARGS", ">NUL"), 0x0000);
  // The flag speaks of the latest child only: a quick run clears it, although the limit is still
  // set.
  EXPECT_FALSE(dos::machine().child_timed_out());
}

}  // namespace
}  // namespace vx::runner
