// What only the terminal backend does, in-process: ncurses draws into a file standing in for
// the terminal, keys come through a pipe. The real terminal is covered by the tmux test.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/console/terminal_console.h"
#include "platform/host_calls.h"
#include "tests/platform/console/console_backends.h"
#include "tests/platform/console/temp_file.h"

namespace vx {
namespace {

using TerminalOutput = TempFile;   // ncurses draws into it as into a terminal

class KeyPipe {
 public:
  explicit KeyPipe(const std::string& bytes) {
    EXPECT_EQ(::pipe(fds_), 0);
    EXPECT_EQ(::write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fds_[1]);
  }
  ~KeyPipe() { ::close(fds_[0]); }
  int fd() const { return fds_[0]; }

 private:
  int fds_[2] = {-1, -1};
};

TEST(TerminalConsole, CellsReachTheTerminalAsUnicode) {
  TerminalOutput out;
  KeyPipe keys("");
  TerminalConsole con(keys.fd(), out.fd(), "xterm-256color");
  ASSERT_TRUE(con.ok());
  EXPECT_TRUE(con.has_16_colours());
  con.textmode();
  con.gotoxy(10, 10);
  con.cputs("\xB0\xDA\xC4\xBF\x01 HOT");
  // Drawn at once, before any key is asked for, as on the PC screen.
  const std::string shown = out.all();
  EXPECT_NE(shown.find("\u2591\u250C\u2500\u2510\u263A HOT"), std::string::npos);
}

TEST(TerminalConsole, FinishGivesTheTerminalBackAndLeavesTheLastScreenAsText) {
  TerminalOutput out;
  KeyPipe keys("");
  {
    TerminalConsole con(keys.fd(), out.fd(), "xterm-256color");
    ASSERT_TRUE(con.ok());
    con.textmode();
    con.gotoxy(1, 2);
    con.cputs("probe \xFE done");
    con.finish();
    const std::string after_first = out.all();
    con.finish();
    EXPECT_EQ(out.all(), after_first);  // once only
  }
  const std::string all = out.all();
  const std::string tail = "\nprobe \u25A0 done\n";
  ASSERT_GE(all.size(), tail.size());
  EXPECT_EQ(all.substr(all.size() - tail.size()), tail);
  // xterm's "leave the alternate screen" comes before the text, so the text stays visible.
  const std::size_t leave = all.rfind("\x1b[?1049l");
  ASSERT_NE(leave, std::string::npos);
  EXPECT_LT(leave, all.size() - tail.size());
}

TEST(TerminalConsole, AnUnknownOrUnusableTerminalIsRefusedUntouched) {
  struct Case {
    const char* type;
    TerminalFailure failure;
  };
  const Case cases[] = {
      {"vx-no-such-terminal", TerminalFailure::unknown_type},
      {"dumb", TerminalFailure::cannot_address_cursor},   // known, but no cursor addressing
  };
  for (const Case& c : cases) {
    TerminalOutput out;
    KeyPipe keys("");
    {
      TerminalConsole con(keys.fd(), out.fd(), c.type);
      EXPECT_FALSE(con.ok()) << c.type;
      EXPECT_EQ(con.failure(), c.failure) << c.type;
      con.cputs("still safe to draw");  // no terminal behind it: drawing only changes cells
      EXPECT_EQ(con.screen().row_text(1, 1, 5), "still") << c.type;
      con.finish();
    }
    EXPECT_EQ(out.all().find("still"), std::string::npos) << c.type;
    struct sigaction now {};
    ASSERT_EQ(sigaction(SIGHUP, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_DFL) << c.type;   // the signals are as they were
  }
}

// The copies of the descriptors that the console makes for its streams, through the seam: a
// copy may be refused, as when the process has no descriptor left; closes are recorded.
class DescriptorCopyHost : public ForwardingHostCalls {
 public:
  explicit DescriptorCopyHost(bool refuse) : ForwardingHostCalls(posix_host()), refuse_(refuse) {}
  int dup(int fd) override {
    if (refuse_) {
      errno = EMFILE;
      return -1;
    }
    const int copy = inner().dup(fd);
    if (copy >= 0) copies.push_back(copy);
    return copy;
  }
  int close(int fd) override {
    closed.push_back(fd);
    return inner().close(fd);
  }
  std::vector<int> copies, closed;

 private:
  bool refuse_;
};

TEST(TerminalConsole, WithoutCopiesOfItsDescriptorsTheTerminalIsRefusedUntouched) {
  TerminalOutput out;
  KeyPipe keys("");
  DescriptorCopyHost refusing(true);
  HostCallsScope scope(refusing);
  {
    TerminalConsole con(keys.fd(), out.fd(), "xterm-256color");
    EXPECT_FALSE(con.ok());
    EXPECT_EQ(con.failure(), TerminalFailure::no_streams);
    con.finish();
  }
  EXPECT_EQ(out.all(), "");
}

TEST(TerminalConsole, ACopyThatCannotBecomeAStreamIsClosedAgain) {
  // Output to a descriptor open for reading only: its copy cannot be a stream to write to.
  KeyPipe keys("");
  DescriptorCopyHost copying(false);
  HostCallsScope scope(copying);
  {
    TerminalConsole con(keys.fd(), keys.fd(), "xterm-256color");
    EXPECT_FALSE(con.ok());
    EXPECT_EQ(con.failure(), TerminalFailure::no_streams);
    ASSERT_EQ(copying.copies.size(), 2u);   // the input's copy, then the output's
    const int output_copy = copying.copies[1];
    EXPECT_EQ(copying.closed, std::vector<int>{output_copy});
    EXPECT_EQ(::fcntl(output_copy, F_GETFD), -1) << "the copy is left open";
  }
}

// The terminal's size as a test sets it; the rest is the real host.
class SizedTerminalHost : public ForwardingHostCalls {
 public:
  SizedTerminalHost() : ForwardingHostCalls(posix_host()) {}
  int tcgetwinsize(int, struct winsize* size) override {
    *size = winsize{};
    size->ws_row = static_cast<unsigned short>(rows);
    size->ws_col = static_cast<unsigned short>(columns);
    return 0;
  }
  // The terminal changes size: it tells the program as a terminal does.
  void resize(int new_columns, int new_rows) {
    columns = new_columns;
    rows = new_rows;
    ::raise(SIGWINCH);
  }
  int rows = kScreenRows, columns = kScreenColumns;
};

TEST(TerminalConsole, TheScreenFollowsTheTerminalsSizeAndIsDrawnWholeAgain) {
  SizedTerminalHost sized;
  HostCallsScope scope(sized);
  TerminalOutput out;
  KeyPipe keys("");
  TerminalConsole con(keys.fd(), out.fd(), "xterm-256color");
  ASSERT_TRUE(con.ok());
  con.textmode();
  con.gotoxy(1, 1);
  con.cputs("TOP ROW");
  con.gotoxy(60, 24);
  con.cputs("KEY BAR");
  EXPECT_FALSE(con.too_small());

  sized.resize(50, 15);
  const std::string notice = "Screen too small: needs 80 x 25, is 50 x 15";
  con.refresh();
  EXPECT_TRUE(con.too_small());
  EXPECT_NE(out.all().find(notice), std::string::npos);
  // Drawing goes on in the cells while the terminal shows the notice.
  const std::size_t small_from = out.all().size();
  con.gotoxy(1, 2);
  con.cputs("WHILE SMALL");
  EXPECT_EQ(out.all().find("WHILE SMALL", small_from), std::string::npos);

  sized.resize(80, 25);
  const std::size_t grown_from = out.all().size();
  con.refresh();
  EXPECT_FALSE(con.too_small());
  const std::string after = out.all().substr(grown_from);
  // Every row again, those outside 50 x 15 included, with what was drawn meanwhile.
  for (const char* text : {"TOP ROW", "WHILE SMALL", "KEY BAR"}) {
    EXPECT_NE(after.find(text), std::string::npos) << text;
  }
}

TEST(TerminalConsole, KeysTypedWhileTooSmallAreDroppedButCtrlCEndsTheInput) {
  struct Case {
    const char* name;
    std::string bytes;
    bool broken;
  };
  const Case cases[] = {
      {"keys only", "\x1b[B\r\x1bq", false},   // Esc would leave a page: it must not arrive
      {"keys, then Ctrl-C", "\x1b[Bx\x03y", true},
  };
  for (const Case& c : cases) {
    SizedTerminalHost sized;
    sized.columns = 60;
    sized.rows = 20;
    HostCallsScope scope(sized);
    TerminalOutput out;
    KeyPipe keys(c.bytes);
    TerminalConsole con(keys.fd(), out.fd(), "xterm-256color");
    ASSERT_TRUE(con.ok());
    EXPECT_EQ(con.get_key(), kEndOfInput) << c.name;
    EXPECT_TRUE(con.too_small()) << c.name;
    EXPECT_EQ(con.break_pressed(), c.broken) << c.name;
  }
}

TEST(TerminalConsole, WithoutColoursLightGreyBackgroundsShowInReverse) {
  TerminalOutput out;
  KeyPipe keys("");
  TerminalConsole con(keys.fd(), out.fd(), "vt100");
  ASSERT_TRUE(con.ok());
  con.textmode();
  const std::size_t from = out.all().size();
  con.textcolor(color::blue);
  con.textbackground(color::light_gray);
  con.gotoxy(10, 10);
  con.cputs("PICKED");
  const std::string shown = out.all().substr(from);
  const std::size_t text = shown.find("PICKED");
  ASSERT_NE(text, std::string::npos);
  // vt100 sets attributes by "ESC [ 0 ; 7 m" (reverse); the last change before the text.
  const std::size_t attributes = shown.rfind("\x1b[0", text);
  ASSERT_NE(attributes, std::string::npos);
  EXPECT_NE(shown.substr(attributes, text - attributes).find(";7"), std::string::npos)
      << ::testing::PrintToString(shown.substr(attributes, text - attributes));
}

TEST(TerminalConsole, KeysAreDecodedAndTheEndOfInputEndsThem) {
  struct Case {
    std::string bytes;
    std::string keys;  // DOS key bytes
  };
  const Case cases[] = {
      {"\x1b", "\x1b"},                                   // a lone Escape at the end
      {"\x1b[B\x1bOP\x7f\r", std::string("\0\x50\0\x3b\x08\x0d", 6)},
      {"\x1b" "d\x1b[Z", std::string("\0\x20\0\x0f", 4)},
      {"\xc3\xa9", "\x82"},
  };
  for (const Case& c : cases) {
    TerminalOutput out;
    KeyPipe keys(c.bytes);
    TerminalConsole con(keys.fd(), out.fd(), "xterm-256color");
    ASSERT_TRUE(con.ok());
    std::string got;
    for (int k = con.get_key(); k != kEndOfInput; k = con.get_key()) {
      got.push_back(static_cast<char>(k));
    }
    EXPECT_EQ(got, c.keys) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(con.get_key(), kEndOfInput);
  }
}

TEST(TerminalConsole, RedirectedKeysAreTakenAsDosKeyBytes) {
  const std::string dos("\x00\x50\x1b" "a\x00\x11", 6);
  TerminalOutput out;
  KeyPipe keys(dos);
  TerminalConsole con(keys.fd(), out.fd(), "xterm-256color", KeySource::dos_bytes);
  ASSERT_TRUE(con.ok());
  std::string got;
  for (int k = con.get_key(); k != kEndOfInput; k = con.get_key()) {
    got.push_back(static_cast<char>(k));
  }
  EXPECT_EQ(got, dos);  // the Escape and 'a' stay two keys, no Alt-A
  EXPECT_EQ(con.get_key(), kEndOfInput);
}

TEST(TerminalConsole, TheSuitesKeyTranslationMatchesTheDecoder) {
  // The conformance suite hands DOS keys to the terminal backend as terminal bytes; every
  // extended key it knows must come back as itself.
  const int scans[] = {0x48, 0x50, 0x4D, 0x4B, 0x49, 0x51, 0x47, 0x4F,
                       0x52, 0x53, 0x3B, 0x0F, 0x11, 0x17, 0x20};
  std::string dos;
  for (int s : scans) {
    dos.push_back('\0');
    dos.push_back(static_cast<char>(s));
  }
  TerminalOutput out;
  KeyPipe keys(testing::TerminalBackend::terminal_bytes(dos));
  TerminalConsole con(keys.fd(), out.fd(), "xterm-256color");
  ASSERT_TRUE(con.ok());
  std::string got;
  for (int k = con.get_key(); k != kEndOfInput; k = con.get_key()) {
    got.push_back(static_cast<char>(k));
  }
  EXPECT_EQ(got, dos);
}

}  // namespace
}  // namespace vx
