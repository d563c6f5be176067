// shell_execute with a stand-in for the program runner: the banner and the cleared screen
// while the program runs, the screen and cursor put back after, and the results.
#include "checker/scan/shell_execute.h"

#include <gtest/gtest.h>

#include "checker/profile.h"

#include <string>
#include <vector>

namespace vx::test {
namespace {

// What the stand-in saw and does; one test at a time uses it.
struct Launch {
  // By default the program is found and ends with 0, so a test sets only what it wants to differ.
  bool found = true;
  std::uint16_t result = 0;
  int runs = 0;
  std::string program, arguments;
  std::vector<Cell> screen_during;   // the whole screen as the program found it
  int fg_during = -1, bg_during = -1;
  MemoryConsole* con = nullptr;
} g;

bool fake_find(std::string_view) { return g.found; }
// The order matters: screen and colours are captured first, and only then does the program write
// its own output. That output spoils the screen on purpose, so a later match with the saved screen
// proves a real restore.
std::uint16_t fake_run(const DearchiveCommand& command) {
  ++g.runs;
  g.program = command.program;
  g.arguments = command.arguments;
  EXPECT_TRUE(g.con->gettext(1, 1, 80, 25, g.screen_during));
  g.fg_during = g.con->foreground();
  g.bg_during = g.con->background();
  g.con->cputs("unpacking A.TXT\r\nunpacking B.ZIP");   // the program's own output
  return g.result;
}
const ShellLauncher kFake{fake_find, fake_run};

// A command as shell_execute takes it; the words are the launcher's business.
DearchiveCommand line(std::string program, std::string arguments) {
  return {std::move(program), std::move(arguments), {}};
}

class ShellExecute : public ::testing::Test {
 protected:
  // Each row gets its own text, in colours unlike those used during the run, so a lost or shifted
  // row shows. The cursor is parked at column 17, row 9, before the snapshot, a place that the
  // banner and the program's output would not leave it at by chance.
  void SetUp() override {
    g = Launch{};
    g.con = &con;
    con.textmode();
    con.textcolor(color::yellow);
    con.textbackground(color::blue);
    for (int row = 1; row <= 25; ++row) {
      con.gotoxy(1, row);
      con.cprintf("row %d of the progress screen", row);
    }
    con.gotoxy(17, 9);
    ASSERT_TRUE(con.gettext(1, 1, 80, 25, before));
  }
  // Rows and columns count from 1 while the cells lie row after row from 0: row 2, column 1 is
  // cell 80.
  std::string row_during(int row) const {
    std::string s;
    for (int col = 1; col <= 80; ++col) s.push_back(static_cast<char>(g.screen_during[(row - 1) * 80 + col - 1].ch));
    return s;
  }
  void expect_screen_unchanged() {
    std::vector<Cell> now;
    ASSERT_TRUE(con.gettext(1, 1, 80, 25, now));
    EXPECT_TRUE(now == before);
  }
  MemoryConsole con;
  std::vector<Cell> before;
};

TEST_F(ShellExecute, BannerOnRowOneAndAClearedScreenWhileTheProgramRuns) {
  ASSERT_EQ(shell_execute(con, line("ARJ.EXE", "x C:\\A.ARJ -y C:\\~DUP1\\"), kFake), 0);
  EXPECT_EQ(g.runs, 1);
  EXPECT_EQ(g.program, "ARJ.EXE");
  EXPECT_EQ(g.arguments, "x C:\\A.ARJ -y C:\\~DUP1\\");
  const std::string banner = "Vextrel 1.05 Shell - Executing ARJ.EXE";
  // The banner has 38 characters, so it starts at column (80 - 38) / 2 = 21, with 20 blanks before
  // it and 22 after.
  const std::size_t at = (80 - banner.size()) / 2;   // column, 1-based
  const std::string row1 = row_during(1);
  EXPECT_EQ(row1, std::string(at - 1, ' ') + banner + std::string(80 - (at - 1) - banner.size(), ' '));
  // The banner's colours fill the whole row and not just the cells under its text.
  for (int col = 1; col <= 80; ++col) {
    const Cell& c = g.screen_during[col - 1];
    EXPECT_EQ(c.fg, color::black) << col;
    EXPECT_EQ(c.bg, color::light_gray) << col;
  }
  for (int row = 2; row <= 25; ++row) {
    EXPECT_EQ(row_during(row), std::string(80, ' ')) << row;
    EXPECT_EQ(g.screen_during[(row - 1) * 80].bg, color::black) << row;
  }
  EXPECT_EQ(g.fg_during, color::light_gray);
  EXPECT_EQ(g.bg_during, color::black);
}

// The runner's result is passed on unchanged, as a signed 16-bit number, and a failure restores
// the screen just as a success does. The drawing colours end up white on black, not the yellow on
// blue that SetUp chose.
TEST_F(ShellExecute, ScreenCursorAndColoursAreRestoredWhateverTheResult) {
  for (std::uint16_t result : {0x0000, 0x0001, 0x0102, 0x0200, 0x030A}) {
    g.result = result;
    EXPECT_EQ(shell_execute(con, line("LHA.EXE", "x A"), kFake), static_cast<std::int16_t>(result));
    expect_screen_unchanged();
    EXPECT_EQ(con.cursor_column(), 17);
    EXPECT_EQ(con.cursor_row(), 9);
    EXPECT_EQ(con.foreground(), color::white);
    EXPECT_EQ(con.background(), color::black);
    con.gotoxy(1, 25);   // the window is the whole screen again
    EXPECT_EQ(con.cursor_row(), 25);
    // The next round expects to find the cursor here again.
    con.gotoxy(17, 9);
  }
}

// The profile's limits: 58 and 194 in the DOS profile.
constexpr std::size_t kProgramMax = kProfile.shell_program_max;
constexpr std::size_t kArgumentsMax = kProfile.shell_arguments_max;

// Both limits are inclusive: a program name or arguments of exactly the maximum length still run,
// one character more gives -2. The case that is both missing and too long gives -1, so the lookup
// is done before the lengths are checked.
TEST_F(ShellExecute, NotFoundAndTooLongRunNothingAndLeaveTheScreen) {
  const struct {
    bool found;
    std::size_t program_length, arguments_length;
    std::int16_t result;
  } cases[] = {
      {false, 7, 10, -1}, {false, kProgramMax + 12, kArgumentsMax + 106, -1},   // not found first
      {true, kProgramMax + 1, 10, -2}, {true, 7, kArgumentsMax + 1, -2},
      {true, kProgramMax, kArgumentsMax, 0},
  };
  for (const auto& c : cases) {
    g.found = c.found;
    g.runs = 0;
    // The extension counts towards the length: 7 gives PPP.EXE. Lengths in the table must
    // therefore be at least 4.
    const std::string program = std::string(c.program_length - 4, 'P') + ".EXE";
    const std::string arguments(c.arguments_length, 'a');
    EXPECT_EQ(shell_execute(con, line(program, arguments), kFake), c.result) << c.program_length;
    EXPECT_EQ(g.runs, c.result == 0 ? 1 : 0) << c.program_length;
    if (c.result != 0) expect_screen_unchanged();
  }
}

// A console that records when the terminal is handed over and taken back.
class HandOverConsole : public MemoryConsole {
 public:
  void release_for_child() override { events += "release;"; }
  void resume_after_child() override { events += "resume;"; }
  std::string events;
};
// Points at the console of the current case and must be set before shell_execute, since note_run
// writes to it.
HandOverConsole* g_hand_over = nullptr;
std::uint16_t note_run(const DearchiveCommand&) {
  g_hand_over->events += "run;";
  // A result other than 0, so the test also shows that the terminal is taken back after a failed
  // run.
  return 0x0003;
}

// Hand-over, run and take-back share one string, which checks their order as well as their number.
// A command refused beforehand must not touch the terminal at all.
TEST(ShellExecuteTerminal, TheTerminalIsHandedOverOnlyWhileTheProgramRuns) {
  const struct {
    bool found;
    std::string program;
    std::string events;
  } cases[] = {
      {true, "ARJ.EXE", "release;run;resume;"},
      {false, "ARJ.EXE", ""},
      {true, std::string(kProgramMax + 1, 'P'), ""},
  };
  for (const auto& c : cases) {
    HandOverConsole con;
    g_hand_over = &con;
    g = Launch{};
    g.found = c.found;
    const ShellLauncher launcher{fake_find, note_run};
    (void)shell_execute(con, line(c.program, "x"), launcher);
    EXPECT_EQ(con.events, c.events) << c.program.size() << c.found;
  }
}

// The prefix takes 31 characters, which leaves 47 for the name; with 48 the banner would reach 79,
// and the name is then dropped altogether instead of being cut. An empty name keeps the long form
// with its trailing blank.
TEST_F(ShellExecute, BannerFallsBackToTheShortFormBeyond78Characters) {
  const std::string prefix = "Vextrel 1.05 Shell - Executing ";
  const std::string fits(78 - prefix.size(), 'N');
  EXPECT_EQ(shell_banner(fits), prefix + fits);
  EXPECT_EQ(shell_banner(fits + "N"), "Vextrel 1.05 Shell");
  EXPECT_EQ(shell_banner(""), prefix);
}

}  // namespace
}  // namespace vx::test
