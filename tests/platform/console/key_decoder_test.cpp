// Terminal bytes to DOS keys, with the time handed in: no test sleeps.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/console/key_decoder.h"

namespace vx {
namespace {

// An extended key takes two entries, a 0 and then its scan code, so the result can be longer than
// the number of keys pressed.
std::vector<int> drain(KeyDecoder& d) {
  std::vector<int> keys;
  while (d.has_key()) keys.push_back(d.next_key());
  return keys;
}

// Feeds all bytes at one instant (as a terminal sends one key's sequence), then lets the
// Escape timeout pass.
std::vector<int> decode(const std::string& bytes) {
  KeyDecoder d;
  for (char c : bytes) d.feed(static_cast<std::uint8_t>(c), 1000);
  // Keys that the bytes alone decide are taken first; the tick then settles a pending Escape or an
  // unfinished sequence, and its keys go after them. For "\x1b" the first drain is empty and the
  // second gives 27.
  std::vector<int> keys = drain(d);
  d.tick(1000 + KeyDecoder::kEscapeTimeoutMs);
  for (int k : drain(d)) keys.push_back(k);
  return keys;
}

std::vector<int> ext(int scan) { return {0, scan}; }

struct Case {
  const char* name;
  // A std::string rather than a C string, so that the Ctrl-@ case can hold a NUL byte.
  std::string bytes;
  std::vector<int> keys;
};

class KeyDecoderKeys : public ::testing::TestWithParam<Case> {};

TEST_P(KeyDecoderKeys, DecodesToDosKeys) {
  EXPECT_EQ(decode(GetParam().bytes), GetParam().keys) << GetParam().name;
}

// Some literals are split, as in "\x1b" "d", because a hex escape takes every hex digit that
// follows and would swallow the letter. The cases that end in an open Escape, "\x1b[" or "\x1bO"
// get their last key only from the tick in decode().
const Case kCases[] = {
    {"up", "\x1b[A", ext(0x48)},         {"down", "\x1b[B", ext(0x50)},
    {"right", "\x1b[C", ext(0x4D)},      {"left", "\x1b[D", ext(0x4B)},
    {"up app", "\x1bOA", ext(0x48)},     {"down app", "\x1bOB", ext(0x50)},
    {"right app", "\x1bOC", ext(0x4D)},  {"left app", "\x1bOD", ext(0x4B)},
    {"home", "\x1b[H", ext(0x47)},       {"end", "\x1b[F", ext(0x4F)},
    {"home app", "\x1bOH", ext(0x47)},   {"end app", "\x1bOF", ext(0x4F)},
    {"home vt", "\x1b[1~", ext(0x47)},   {"end vt", "\x1b[4~", ext(0x4F)},
    {"home rxvt", "\x1b[7~", ext(0x47)}, {"end rxvt", "\x1b[8~", ext(0x4F)},
    {"ins", "\x1b[2~", ext(0x52)},       {"del", "\x1b[3~", ext(0x53)},
    {"pgup", "\x1b[5~", ext(0x49)},      {"pgdn", "\x1b[6~", ext(0x51)},
    {"f1", "\x1bOP", ext(0x3B)},         {"f2", "\x1bOQ", ext(0x3C)},
    {"f3", "\x1bOR", ext(0x3D)},         {"f4", "\x1bOS", ext(0x3E)},
    {"f1 vt", "\x1b[11~", ext(0x3B)},    {"f4 vt", "\x1b[14~", ext(0x3E)},
    {"f5", "\x1b[15~", ext(0x3F)},       {"f6", "\x1b[17~", ext(0x40)},
    {"f7", "\x1b[18~", ext(0x41)},       {"f8", "\x1b[19~", ext(0x42)},
    {"f9", "\x1b[20~", ext(0x43)},       {"f10", "\x1b[21~", ext(0x44)},
    {"f11", "\x1b[23~", ext(0x85)},      {"f12", "\x1b[24~", ext(0x86)},
    {"f1 linux", "\x1b[[A", ext(0x3B)},  {"f5 linux", "\x1b[[E", ext(0x3F)},
    {"ctrl-up drops the modifier", "\x1b[1;5A", ext(0x48)},
    {"shift-f1 drops the modifier", "\x1b[1;2P", ext(0x3B)},
    {"ctrl-del drops the modifier", "\x1b[3;5~", ext(0x53)},
    {"shift-tab", "\x1b[Z", ext(0x0F)},
    {"enter cr", "\r", {13}},            {"enter lf", "\n", {13}},
    {"backspace del", "\x7f", {8}},      {"backspace bs", "\x08", {8}},
    {"tab", "\t", {9}},                  {"esc", "\x1b", {27}},
    {"esc esc", "\x1b\x1b", {27, 27}},   {"printable", "aZ ~", {'a', 'Z', ' ', '~'}},
    {"ctrl-a", "\x01", {1}},             {"ctrl-@", std::string(1, '\0'), ext(0x03)},
    {"alt-w", "\x1bw", ext(0x11)},       {"alt-W", "\x1bW", ext(0x11)},
    {"alt-i", "\x1bi", ext(0x17)},       {"alt-d", "\x1b" "d", ext(0x20)},
    {"alt-1", "\x1b" "1", ext(0x78)},    {"alt-0", "\x1b" "0", ext(0x81)},
    {"alt-backspace", "\x1b\x7f", ext(0x0E)},
    {"esc then a key without alt form", "\x1b\r", {27, 13}},
    {"esc then an arrow", "\x1b\x1b[A", {27, 0, 0x48}},
    {"alt-[ alone", "\x1b[", ext(0x1A)}, {"alt-O alone", "\x1bO", ext(0x18)},
    {"unknown sequence dropped", "\x1b[99~x", {'x'}},
    {"unknown final dropped", "\x1b[5y" "a", {'a'}},
    {"utf-8 e acute", "\xc3\xa9", {0x82}},
    {"utf-8 light shade", "\xe2\x96\x91", {0xB0}},
    {"utf-8 not in cp437", "\xe2\x82\xac" "a", {'a'}},
    {"broken utf-8", "\xc3" "a", {'a'}},
    {"stray continuation", "\x80" "b", {'b'}},
    {"keys back to back", "\x1b[6~\x1b[5~\x1bOP\x1b[3~", {0, 0x51, 0, 0x49, 0, 0x3B, 0, 0x53}},
};

INSTANTIATE_TEST_SUITE_P(All, KeyDecoderKeys, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string n;
                           for (char c : std::string(info.param.name)) {
                             // Test names may hold only letters, digits and underscores, and
                             // isalnum needs an unsigned value. The index added below keeps names
                             // apart when two of them become the same after the replacement.
                             n.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
                           }
                           return n + "_" + std::to_string(info.index);
                         });

TEST(KeyDecoder, EveryAltLetterGivesItsPcScanCode) {
  // The PC keyboard's scan codes for the letter keys.
  const std::pair<char, int> letters[] = {
      {'q', 0x10}, {'w', 0x11}, {'e', 0x12}, {'r', 0x13}, {'t', 0x14}, {'y', 0x15}, {'u', 0x16},
      {'i', 0x17}, {'o', 0x18}, {'p', 0x19}, {'a', 0x1E}, {'s', 0x1F}, {'d', 0x20}, {'f', 0x21},
      {'g', 0x22}, {'h', 0x23}, {'j', 0x24}, {'k', 0x25}, {'l', 0x26}, {'z', 0x2C}, {'x', 0x2D},
      {'c', 0x2E}, {'v', 0x2F}, {'b', 0x30}, {'n', 0x31}, {'m', 0x32}};
  // Guards the table itself: a letter lost in an edit would otherwise just go untested.
  ASSERT_EQ(std::size(letters), 26u);
  for (auto [letter, scan] : letters) {
    EXPECT_EQ(decode(std::string("\x1b") + letter), ext(scan)) << letter;
    const char upper = static_cast<char>(letter - 'a' + 'A');
    EXPECT_EQ(decode(std::string("\x1b") + upper), ext(scan)) << upper;
    EXPECT_EQ(alt_scan_code(static_cast<std::uint8_t>(letter)), scan);
  }
  // 0 means that there is no Alt form. Escape followed by such a key comes out as two keys, as
  // Escape and Enter do in the table above.
  EXPECT_EQ(alt_scan_code('!'), 0);
}

TEST(KeyDecoder, ALoneEscapeWaitsForTheTimeoutThenIsEscape) {
  KeyDecoder d;
  // -1 means that nothing is pending, so there is no deadline to wait for.
  EXPECT_EQ(d.wait_ms(0), -1);
  d.feed(0x1b, 100);
  EXPECT_FALSE(d.has_key());
  EXPECT_EQ(d.wait_ms(100), KeyDecoder::kEscapeTimeoutMs);
  // The wait counts from the time of the Escape byte: at 130, 30 ms have passed since 100.
  EXPECT_EQ(d.wait_ms(130), KeyDecoder::kEscapeTimeoutMs - 30);
  d.tick(100 + KeyDecoder::kEscapeTimeoutMs - 1);
  EXPECT_FALSE(d.has_key());
  // The deadline itself counts as expired: 0 ms are left, and a tick at that same moment delivers
  // the Escape.
  EXPECT_EQ(d.wait_ms(100 + KeyDecoder::kEscapeTimeoutMs), 0);
  d.tick(100 + KeyDecoder::kEscapeTimeoutMs);
  EXPECT_EQ(drain(d), std::vector<int>{27});
  EXPECT_EQ(d.wait_ms(1000), -1);
}

TEST(KeyDecoder, EscapeThenALetterIsAltOnlyWithinTheTimeout) {
  struct Timing {
    int letter_after_ms;
    std::vector<int> keys;
  };
  // The second and third rows sit on both sides of the limit. A letter exactly at the timeout is
  // already too late for Alt, the same boundary that tick() uses.
  const Timing timings[] = {{0, ext(0x11)},
                            {KeyDecoder::kEscapeTimeoutMs - 1, ext(0x11)},
                            {KeyDecoder::kEscapeTimeoutMs, {27, 'w'}},
                            {KeyDecoder::kEscapeTimeoutMs * 10, {27, 'w'}}};
  for (const Timing& t : timings) {
    KeyDecoder d;
    d.feed(0x1b, 5000);
    d.feed('w', 5000 + t.letter_after_ms);  // no tick in between: feed decides the old Escape
    EXPECT_EQ(drain(d), t.keys) << t.letter_after_ms;
  }
}

TEST(KeyDecoder, ASequenceSplitOverReadsIsStillOneKey) {
  KeyDecoder d;
  // Each byte restarts the wait. The gaps here are 30, 40 and 40 ms, so these times only work
  // while kEscapeTimeoutMs is above 40.
  d.feed(0x1b, 0);
  d.tick(20);
  d.feed('[', 30);
  d.tick(60);  // 30 ms after its latest byte: still waiting
  EXPECT_FALSE(d.has_key());
  d.feed('6', 70);
  d.feed('~', 110);
  EXPECT_EQ(drain(d), ext(0x51));
}

TEST(KeyDecoder, TheEndOfInputDecidesWhatIsPending) {
  KeyDecoder d;
  d.feed('a', 0);
  d.feed(0x1b, 0);
  // No time has passed since the Escape, so it is the end of input and not the timeout that turns
  // it into a key.
  d.end_of_input();
  EXPECT_EQ(drain(d), (std::vector<int>{'a', 27}));
  KeyDecoder half;
  half.feed(0x1b, 0);
  half.feed('[', 0);
  // The digit makes the difference: a bare "\x1b[" can still be Alt-[, but with a parameter begun
  // it can only be a broken sequence.
  half.feed('1', 0);
  half.end_of_input();
  EXPECT_FALSE(half.has_key());  // half a sequence is no key
  // An empty queue gives -1, which cannot be confused with the 0 that starts an extended key.
  EXPECT_EQ(half.next_key(), -1);
}

TEST(KeyDecoder, AnEndlessSequenceIsDroppedAndDecodingGoesOn) {
  KeyDecoder d;
  d.feed(0x1b, 0);
  d.feed('[', 0);
  // The test does not fix how many digits the decoder holds before it gives up, nor which surplus
  // bytes then come out as plain keys. It asks only that the Down arrow sent afterwards is
  // decoded.
  for (int i = 0; i < 40; ++i) d.feed('1', 0);
  d.feed('x', 0);
  d.feed(0x1b, 0);
  d.feed('[', 0);
  d.feed('B', 0);
  const std::vector<int> keys = drain(d);
  // The iterator arithmetic below needs at least two keys, so a shorter result has to stop the
  // test here.
  ASSERT_GE(keys.size(), 2u);
  EXPECT_EQ(std::vector<int>(keys.end() - 2, keys.end()), ext(0x50));
  // Written as i + 2 < size because the size is unsigned. A 0 before the last pair would mean that
  // the dropped sequence had produced an extended key.
  for (std::size_t i = 0; i + 2 < keys.size(); ++i) EXPECT_NE(keys[i], 0) << i;
}

}  // namespace
}  // namespace vx
