/*
 * Turns any byte string into a store input and lays an input out as bytes in the same order of
 * parts. Parsing never fails: short data gives defaults, and out-of-range values are reduced by a
 * modulo.
 */
#include "fuzz/store_input.h"

#include <algorithm>

#include "checker/database/little_endian.h"

namespace vx::fuzz {
namespace {

const std::uint8_t* find_separator(const std::uint8_t* from, const std::uint8_t* end) {
  return std::search(from, end, kPartSeparator.begin(), kPartSeparator.end(),
                     [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
}

}  // namespace

StoreInput parse_store_input(const std::uint8_t* data, std::size_t size) {
  StoreInput input;
  if (size < 2) return input;
  input.boot = data[0] % 3;
  const std::uint8_t present = data[1];
  const std::uint8_t* at = data + 2;
  const std::uint8_t* const end = data + size;
  for (int part = 0; part < kStoreInputFiles; ++part) {
    const std::uint8_t* cut = find_separator(at, end);
    if (present & (1u << part)) input.files[part] = Bytes(at, cut);
    // With no separator left, this part runs to the end and each later one is empty, though its
    // set bit still makes it a present file.
    at = cut == end ? end : cut + kPartSeparator.size();
  }
  int opens = 0;
  for (; end - at >= static_cast<std::ptrdiff_t>(kStoreOpBytes) && input.steps.size() < kMaxStoreSteps;
       at += kStoreOpBytes) {
    auto op = static_cast<StoreOp>(at[0] % kStoreOps);
    // Only a reopen or kill raises the count; the ninth becomes a lookup of its own crc.
    if ((op == StoreOp::reopen || op == StoreOp::kill) && ++opens > kMaxStoreOpens) op = StoreOp::lookup;
    input.steps.push_back({op, get_u32(at + 1), get_u32(at + 5)});
  }
  return input;
}

std::optional<Bytes> format_store_input(const StoreInput& input) {
  Bytes out{static_cast<std::uint8_t>(input.boot), 0};
  for (int part = 0; part < kStoreInputFiles; ++part) {
    // Written even before a missing file, since a part's position tells which file it is.
    if (part > 0) out.insert(out.end(), kPartSeparator.begin(), kPartSeparator.end());
    if (!input.files[part]) continue;
    const Bytes& file = *input.files[part];
    if (find_separator(file.data(), file.data() + file.size()) != file.data() + file.size())
      return std::nullopt;
    out[1] |= static_cast<std::uint8_t>(1u << part);
    out.insert(out.end(), file.begin(), file.end());
  }
  // The fifth separator, after the loop's four; parsing searches no further, so operations may
  // hold these bytes.
  out.insert(out.end(), kPartSeparator.begin(), kPartSeparator.end());
  for (const StoreStep& step : input.steps) {
    out.push_back(static_cast<std::uint8_t>(step.op));
    put_u32(out, step.crc);
    put_u32(out, step.size);
  }
  return out;
}

}  // namespace vx::fuzz
