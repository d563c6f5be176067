// The code page 437 table against the C library's own converter, and the screen symbols of the
// control range.
#include <iconv.h>

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/console/console.h"

namespace vx {
namespace {

// Decodes one UTF-8 character.
char32_t decode_utf8(const std::string& s) {
  // The cast keeps bytes above 0x7F from turning negative where char is signed, and at() throws
  // when a sequence is cut short or the string is empty, so a truncated conversion fails the test
  // instead of reading past the end.
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s.at(i)); };
  if (b(0) < 0x80) return b(0);
  if ((b(0) & 0xE0) == 0xC0) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
  // For example E2 98 BA gives 0x2000 | 0x600 | 0x3A = U+263A, the face that byte 0x01 shows. Only
  // the first character is decoded; bytes after it are ignored.
  if ((b(0) & 0xF0) == 0xE0) return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
  return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
}

// The C library knows code page 437 for its printable range; its answer is an oracle that
// shares nothing with our table.
std::string libc_cp437_to_utf8(unsigned char byte) {
  iconv_t cd = iconv_open("UTF-8", "IBM437");
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  char in[1] = {static_cast<char>(byte)};
  char out[8] = {};
  char* inp = in;
  char* outp = out;
  std::size_t inleft = 1, outleft = sizeof out;
  // iconv moves outp past what it wrote, so outp - out is the length of the UTF-8 character, one
  // to three bytes for this code page.
  const std::size_t r = iconv(cd, &inp, &inleft, &outp, &outleft);
  // Closed before the result is looked at, so the failing path releases the descriptor too.
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1)) return {};
  return std::string(out, static_cast<std::size_t>(outp - out));
}

TEST(Cp437, PrintableRangeMatchesTheCLibrary) {
  // The counter is an int because an unsigned char would wrap from 0xFF to 0 and never leave the
  // loop.
  for (int byte = 0x20; byte <= 0xFF; ++byte) {
    if (byte == 0x7F) continue;  // the C library keeps DEL; the screen shows a house there
    const std::string expected = libc_cp437_to_utf8(static_cast<unsigned char>(byte));
    // An empty answer means that iconv could not convert, so the test stops here instead of
    // comparing our table with nothing.
    ASSERT_FALSE(expected.empty()) << "iconv has no IBM437 for byte " << byte;
    EXPECT_EQ(cp437_to_utf8(std::string(1, static_cast<char>(byte))), expected)
        << "byte 0x" << std::hex << byte;
  }
}

TEST(Cp437, ControlRangeShowsTheScreenSymbols) {
  struct Case {
    std::uint8_t byte;
    char32_t glyph;
  };
  const Case cases[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x02, U'\u263B'}, {0x03, U'\u2665'},
      {0x04, U'\u2666'}, {0x05, U'\u2663'}, {0x06, U'\u2660'}, {0x07, U'\u2022'},
      {0x08, U'\u25D8'}, {0x09, U'\u25CB'}, {0x0A, U'\u25D9'}, {0x0B, U'\u2642'},
      {0x0C, U'\u2640'}, {0x0D, U'\u266A'}, {0x0E, U'\u266B'}, {0x0F, U'\u263C'},
      {0x10, U'\u25BA'}, {0x11, U'\u25C4'}, {0x12, U'\u2195'}, {0x13, U'\u203C'},
      {0x14, U'\u00B6'}, {0x15, U'\u00A7'}, {0x16, U'\u25AC'}, {0x17, U'\u21A8'},
      {0x18, U'\u2191'}, {0x19, U'\u2193'}, {0x1A, U'\u2192'}, {0x1B, U'\u2190'},
      {0x1C, U'\u221F'}, {0x1D, U'\u2194'}, {0x1E, U'\u25B2'}, {0x1F, U'\u25BC'},
      {0x7F, U'\u2302'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp437_to_unicode(c.byte), c.glyph) << "byte " << int(c.byte);
  }
}

TEST(Cp437, EveryByteIsAVisibleDistinctCharacterAndMapsBack) {
  std::set<char32_t> seen;
  // Byte 0 is left out because it shows as a space, as 0x20 does: it would count as a duplicate,
  // and the space maps back to 0x20.
  for (int byte = 1; byte <= 0xFF; ++byte) {
    const char32_t cp = cp437_to_unicode(static_cast<std::uint8_t>(byte));
    EXPECT_FALSE(cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) << "control character for " << byte;
    // insert() reports false for a character already present. Without distinct characters the way
    // back to a byte would be ambiguous.
    EXPECT_TRUE(seen.insert(cp).second) << "duplicate glyph for " << byte;
    EXPECT_EQ(unicode_to_cp437(cp), byte);
    const std::string utf8 = cp437_to_utf8(std::string(1, static_cast<char>(byte)));
    EXPECT_EQ(decode_utf8(utf8), cp) << "byte " << byte;
  }
  EXPECT_EQ(unicode_to_cp437(U'\u20AC'), -1);  // the euro sign is not in code page 437
  EXPECT_EQ(unicode_to_cp437(U'\u0000'), -1);
}

TEST(Cp437, StringsConvertCharacterByCharacter) {
  EXPECT_EQ(cp437_to_utf8("Dir: \xDA\xC4\xBF"), "Dir: \u250C\u2500\u2510");
  // The length is given because a plain C string would end at the NUL, which has to arrive and
  // come out as a space.
  EXPECT_EQ(cp437_to_utf8(std::string("a\0b", 3)), "a b");
  EXPECT_EQ(cp437_to_utf8(""), "");
}

}  // namespace
}  // namespace vx
