// What only the headless backend does: keys from a byte stream and the final screen as text.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/console/headless_console.h"
#include "platform/console/terminal_console.h"
#include "platform/host_calls.h"
#include "tests/platform/console/temp_file.h"

namespace vx {
namespace {


TEST(HeadlessConsole, FinishWritesTheFinalScreenAsUtf8TextOnce) {
  TempFile in, out;
  {
    HeadlessConsole con(in.fd(), out.fd());
    con.textmode();
    con.textbackground(color::blue);
    con.gotoxy(23, 12);
    con.cputs("Scanning your system....   ");
    con.gotoxy(3, 5);
    con.cputs("\xDA\xC4\xBF");
    con.gotoxy(1, 2);
    con.cputs("\xB0");
    EXPECT_EQ(out.all(), "");  // nothing before the end
    con.finish();
    con.finish();
  }  // the destructor does not write it again
  EXPECT_EQ(out.all(),
            "\n\u2591\n\n\n  \u250C\u2500\u2510\n\n\n\n\n\n\n"
            "                      Scanning your system....\n");
}

TEST(HeadlessConsole, TheDestructorWritesTheScreenWhenFinishWasNotCalled) {
  TempFile in, out;
  {
    HeadlessConsole con(in.fd(), out.fd());
    con.cputs("bye");
  }
  EXPECT_EQ(out.all(), "bye\n");
}

TEST(HeadlessConsole, AnEmptyScreenWritesNothing) {
  TempFile in, out;
  {
    HeadlessConsole con(in.fd(), out.fd());
    con.textmode();
  }
  EXPECT_EQ(out.all(), "");
}

TEST(HeadlessConsole, KeysAreReadOneByteAtATimeAndTheEndIsFinal) {
  const std::string keys("\x00\x50y\r", 4);
  TempFile in(keys + "rest"), out;
  HeadlessConsole con(in.fd(), out.fd());
  EXPECT_EQ(con.get_key(), 0);
  EXPECT_EQ(con.get_key(), 0x50);
  EXPECT_EQ(in.position(), 2);  // what follows the keys taken so far is still in the input
  EXPECT_EQ(con.get_key(), 'y');
  EXPECT_EQ(con.get_key(), '\r');
  for (char c : std::string("rest")) EXPECT_EQ(con.get_key(), c);
  EXPECT_EQ(con.get_key(), kEndOfInput);
  EXPECT_EQ(con.get_key(), kEndOfInput);
}

// A host whose reads fail: the console takes it as the end of its input.
class FailingReadHost : public ForwardingHostCalls {
 public:
  using ForwardingHostCalls::ForwardingHostCalls;
  ssize_t read(int, void*, size_t) override {
    ++reads;
    errno = EIO;
    return -1;
  }
  int reads = 0;
};

TEST(HeadlessConsole, AReadErrorEndsTheInput) {
  TempFile in("abc"), out;
  FailingReadHost failing(posix_host());
  HostCallsScope scope(failing);
  HeadlessConsole con(in.fd(), out.fd());
  EXPECT_EQ(con.get_key(), kEndOfInput);
  EXPECT_EQ(con.get_key(), kEndOfInput);
  EXPECT_EQ(failing.reads, 1);  // the end is remembered, not retried
}

// A host on which standard output is never a terminal.
class NoTerminalHost : public ForwardingHostCalls {
 public:
  using ForwardingHostCalls::ForwardingHostCalls;
  int isatty(int) override { return 0; }
};

TEST(OpenConsole, GivesTheHeadlessBackendWhenOutputIsNotATerminal) {
  NoTerminalHost host_double(posix_host());
  HostCallsScope scope(host_double);
  auto con = open_console();
  ASSERT_NE(con, nullptr);
  auto* headless = dynamic_cast<HeadlessConsole*>(con.get());
  ASSERT_NE(headless, nullptr);
  // Nothing drawn: finishing writes nothing to the test's standard output.
  headless->finish();
}

// Standard input and output as a test says they are, and TERM as it sets it.
class TerminalHost : public ForwardingHostCalls {
 public:
  TerminalHost(bool input_tty, bool output_tty, const char* term)
      : ForwardingHostCalls(posix_host()), input_tty_(input_tty), output_tty_(output_tty),
        term_(term) {}
  int isatty(int fd) override {
    if (fd == 0) return input_tty_ ? 1 : 0;
    if (fd == 1) return output_tty_ ? 1 : 0;
    return inner().isatty(fd);
  }
  const char* getenv(const char* name) override {
    if (std::string_view(name) == "TERM") return term_;
    return inner().getenv(name);
  }

 private:
  bool input_tty_, output_tty_;
  const char* term_;
};

// Descriptors 0 and 1 are an empty pipe and a temporary file while it lives, so that a
// terminal console opened on them draws nowhere that matters.
class StandardDescriptors {
 public:
  StandardDescriptors() {
    std::fflush(stdout);
    saved_[0] = ::dup(0);
    saved_[1] = ::dup(1);
    int p[2];
    if (::pipe(p) == 0) {
      ::dup2(p[0], 0);
      ::close(p[0]);
      ::close(p[1]);
    }
    ::dup2(out_.fd(), 1);
  }
  ~StandardDescriptors() {
    ::dup2(saved_[0], 0);
    ::dup2(saved_[1], 1);
    ::close(saved_[0]);
    ::close(saved_[1]);
  }

 private:
  TempFile out_;
  int saved_[2] = {-1, -1};
};

TEST(OpenConsole, ChoosesTheBackendOrRefusesByTerminalTypeAndUse) {
  enum Got { terminal, headless, refused };
  struct Case {
    const char* name;
    bool input_tty, output_tty;
    const char* term;
    ConsoleUse use;
    Got want;
    const char* refusal;   // what the refusal must say
  };
  const Case cases[] = {
      {"a known type", true, true, "xterm-256color", ConsoleUse::interactive, terminal, ""},
      {"a type terminfo does not hold", true, true, "vx-no-such-terminal",
       ConsoleUse::interactive, terminal, ""},
      {"dumb, keys typed", true, true, "dumb", ConsoleUse::interactive, refused,
       "TERM=dumb is a terminal that cannot place the cursor."},
      {"no TERM, keys typed", true, true, nullptr, ConsoleUse::interactive, refused,
       "TERM is not set"},
      {"empty TERM, keys typed", true, true, "", ConsoleUse::interactive, refused,
       "TERM is not set"},
      {"dumb, keys from a file", false, true, "dumb", ConsoleUse::interactive, headless, ""},
      {"dumb, output only", true, true, "dumb", ConsoleUse::display, headless, ""},
      {"no TERM, output only", true, true, nullptr, ConsoleUse::display, headless, ""},
      {"keys typed, screen elsewhere", true, false, "xterm-256color", ConsoleUse::interactive,
       refused, "the keys come from a terminal, but the screen does not go to one."},
      {"keys typed, output only elsewhere", true, false, "xterm-256color", ConsoleUse::display,
       headless, ""},
  };
  for (const Case& c : cases) {
    TerminalHost host_double(c.input_tty, c.output_tty, c.term);
    Got got = refused;
    std::string refusal = "unset";
    {
      StandardDescriptors standard;
      HostCallsScope scope(host_double);
      auto con = open_console(c.use, &refusal);
      if (dynamic_cast<TerminalConsole*>(con.get()) != nullptr) got = terminal;
      if (dynamic_cast<HeadlessConsole*>(con.get()) != nullptr) got = headless;
      if (con != nullptr) con->finish();
    }
    EXPECT_EQ(got, c.want) << c.name;
    if (c.want == refused) {
      EXPECT_EQ(refusal.find(c.refusal), 0u) << c.name << ": " << refusal;
      // A terminal that cannot be drawn on is mended by TERM; a screen elsewhere is not.
      EXPECT_EQ(refusal.find("\nSet TERM") != std::string::npos, c.output_tty) << c.name;
    } else {
      EXPECT_EQ(refusal, "") << c.name;
    }
  }
}

}  // namespace
}  // namespace vx
