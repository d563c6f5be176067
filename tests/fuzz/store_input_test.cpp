// The store target's input layout (fuzz/store_input.h): parts cut at the separator, files
// present or missing by their bits, operations of 9 bytes, and the caps on their number.

#include "fuzz/store_input.h"

#include <gtest/gtest.h>

#include <string>

namespace vx::fuzz {
namespace {

// Copies by iterators, so zero bytes inside the text survive; the string must already have been
// built with its full length.
Bytes bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// For an empty input data() may be null with size 0, so the parser must not read before it checks
// the size.
StoreInput parse(const Bytes& input) { return parse_store_input(input.data(), input.size()); }

const std::string kSep(kPartSeparator);

TEST(StoreInput, PartsAreCutAtTheSeparatorAndKeptByTheirBits) {
  // boot 4 (mod 3: 1); DUPE.IDX, DUPE.IZX and DUPE.SAV present, DUPE.IXX and DUPE.JNL not.
  const Bytes input = bytes(std::string("\x04\x15", 2) + "idx" + kSep + "ixx" + kSep + kSep + "jnl" + kSep +
                            "sav" + kSep + std::string("\x03\x01\x00\x00\x00\x02\x00\x00\x00", 9) + "tail");
  const StoreInput parsed = parse(input);
  EXPECT_EQ(parsed.boot, 1);
  EXPECT_EQ(parsed.files[0], bytes("idx"));
  EXPECT_FALSE(parsed.files[1]);   // its part is there, its bit is not
  // Bits 0x15 are 1, 4 and 16, so file 2 is present though its part is empty. That is an empty
  // file, not a missing one.
  EXPECT_EQ(parsed.files[2], Bytes{});
  EXPECT_FALSE(parsed.files[3]);
  EXPECT_EQ(parsed.files[4], bytes("sav"));
  ASSERT_EQ(parsed.steps.size(), 1u);   // "tail" is shorter than an operation
  EXPECT_EQ(parsed.steps[0].op, StoreOp::reopen);
  // The four bytes 01 00 00 00 give 1, so numbers are stored low byte first.
  EXPECT_EQ(parsed.steps[0].crc, 1u);
  EXPECT_EQ(parsed.steps[0].size, 2u);
}

TEST(StoreInput, ShortInputsAreANewStoreAndMissingPartsAreEmpty) {
  // With fewer than two bytes the header is ignored altogether: the lone 7 would give boot 1 (7
  // mod 3), yet 0 is expected.
  for (const std::string& text : {std::string(), std::string("\x07", 1)}) {
    const StoreInput parsed = parse(bytes(text));
    EXPECT_EQ(parsed.boot, 0);
    for (const auto& file : parsed.files) EXPECT_FALSE(file);
    EXPECT_TRUE(parsed.steps.empty());
  }
  // 0x1f sets bits 0 to 4. With no separator the whole text falls to part 0, and the other files
  // are present but empty.
  const StoreInput parsed = parse(bytes(std::string("\x02\x1f", 2) + "only idx"));
  EXPECT_EQ(parsed.boot, 2);
  EXPECT_EQ(parsed.files[0], bytes("only idx"));
  for (int i = 1; i < kStoreInputFiles; ++i) EXPECT_EQ(parsed.files[i], Bytes{}) << i;
}

TEST(StoreInput, OperationsTakeEverythingAfterTheFifthSeparator) {
  const std::string op = std::string("\x07", 1) + kSep;   // op 7 mod 6 = lookup, crc and size from kSep
  // The length 2 keeps the zero header bytes, which a plain literal would drop. The sixth
  // separator is operation data and must not be cut.
  const StoreInput parsed = parse(bytes(std::string("\x00\x00", 2) + kSep + kSep + kSep + kSep + kSep + op));
  ASSERT_EQ(parsed.steps.size(), 1u);
  EXPECT_EQ(parsed.steps[0].op, StoreOp::lookup);
}

TEST(StoreInput, StepsAndOpensAreCapped) {
  StoreInput many;
  // The crc holds the step's index, which shows below that no step was dropped or moved.
  for (std::size_t i = 0; i < kMaxStoreSteps + 10; ++i) many.steps.push_back({StoreOp::kill, static_cast<std::uint32_t>(i), 1});
  const std::optional<Bytes> formatted = format_store_input(many);
  ASSERT_TRUE(formatted);
  const StoreInput parsed = parse(*formatted);
  ASSERT_EQ(parsed.steps.size(), kMaxStoreSteps);
  for (std::size_t i = 0; i < parsed.steps.size(); ++i) {
    // Past the cap on opens a kill stays in its place but becomes a lookup, keeping its crc.
    EXPECT_EQ(parsed.steps[i].op, i < static_cast<std::size_t>(kMaxStoreOpens) ? StoreOp::kill : StoreOp::lookup) << i;
    EXPECT_EQ(parsed.steps[i].crc, i);
  }
}

TEST(StoreInput, FormatRoundTripsAndRefusesAFileHoldingTheSeparator) {
  StoreInput input;
  input.boot = 2;
  input.files[0] = bytes("records");
  input.files[2] = Bytes{};
  input.files[3] = bytes("journal");
  // The large values check that all four bytes of each number survive.
  input.steps = {{StoreOp::check, 0xAAAAAAAAu, 100}, {StoreOp::restart, 0, 0}, {StoreOp::insert, 7, 0xFFFFFFFFu}};
  const std::optional<Bytes> formatted = format_store_input(input);
  ASSERT_TRUE(formatted);
  const StoreInput parsed = parse(*formatted);
  EXPECT_EQ(parsed.boot, input.boot);
  for (int i = 0; i < kStoreInputFiles; ++i) EXPECT_EQ(parsed.files[i], input.files[i]) << i;
  ASSERT_EQ(parsed.steps.size(), input.steps.size());
  for (std::size_t i = 0; i < input.steps.size(); ++i) {
    EXPECT_EQ(parsed.steps[i].op, input.steps[i].op);
    EXPECT_EQ(parsed.steps[i].crc, input.steps[i].crc);
    EXPECT_EQ(parsed.steps[i].size, input.steps[i].size);
  }

  // Parsing would end this file at "a saving with" and take the rest for operations, so formatting
  // must return nothing.
  input.files[4] = bytes("a saving with" + kSep + "inside");
  EXPECT_FALSE(format_store_input(input));
}

}  // namespace
}  // namespace vx::fuzz
