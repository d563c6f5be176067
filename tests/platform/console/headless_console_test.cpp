// What only the headless backend does: keys from a byte stream and the final screen as text.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "platform/console/headless_console.h"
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

}  // namespace
}  // namespace vx
