// The worked examples of docs/console.md, byte for byte.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/console/headless_console.h"

namespace vx {
namespace {

std::string hex(const std::string& bytes) {
  std::ostringstream out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // std::hex stays set on the stream, so the offsets are hexadecimal too: the second row of
    // sixteen bytes starts with "10:".
    if (i % 16 == 0) out << (i ? "\n" : "") << std::hex << i << ":";
    char b[4];
    std::snprintf(b, sizeof b, " %02x", static_cast<unsigned char>(bytes[i]));
    out << b;
  }
  return out.str();
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the calls on a headless console and returns what it writes at the end.
template <class Draw>
std::string headless_output(Draw draw) {
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::tmpfile();
  {
    // The inner scope matters: finish() is not called, so the destructor writes the screen, and
    // that must happen before the file is read back.
    HeadlessConsole con(fileno(in), fileno(out));
    draw(con);
  }
  std::fflush(out);
  // The console wrote through the descriptor, which shares its file position with this stream, so
  // reading has to start again from the beginning.
  std::rewind(out);
  std::string bytes;
  for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) bytes.push_back(static_cast<char>(c));
  std::fclose(in);
  std::fclose(out);
  return bytes;
}

TEST(HeadlessGolden, TheCheckersStartScreen) {
  const std::string got = headless_output([](Console& con) {
    con.textmode();
    con.textbackground(color::black);
    con.set_cursor_type(CursorShape::hidden);
    con.clrscr();
    con.textcolor(color::light_gray);
    con.gotoxy(23, 12);
    con.cputs("Scanning your system....");
  });
  const std::string golden =
      read_file(std::string(VX_SOURCE_DIR) + "/tests/platform/console/golden/headless_start_screen.txt");
  // 11 line ends for the empty rows, 22 blanks up to column 23, 24 characters of text and the last
  // line end make 58. A file that cannot be opened reads as empty and stops here.
  ASSERT_EQ(golden.size(), 58u) << "golden file missing or changed";
  EXPECT_EQ(got, golden) << "got:\n" << hex(got) << "\nwant:\n" << hex(golden);
}

TEST(HeadlessGolden, ACornerAndAShadeOnTheFirstRow) {
  const std::string got = headless_output([](Console& con) {
    con.textmode();
    con.cputs("\xDA\xB0");
  });
  EXPECT_EQ(got, std::string("\xe2\x94\x8c\xe2\x96\x91\x0a")) << hex(got);
}

}  // namespace
}  // namespace vx
