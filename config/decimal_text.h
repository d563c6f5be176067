#pragma once
// Numbers in MORVAINE.INI are written with "%d" and read the way "%d" reads them.
// Internal to config/.

#include <cstdint>
#include <optional>
#include <string_view>

namespace vx::ini {

// Reads a number as "%d" does: leading white space, an optional sign, then at least one
// digit; whatever follows the digits is ignored ("12abc" is 12). nullopt when there is no
// number, or when it lies outside the signed 16-bit range of the configuration's fields
// (a wrapped number would be a different setting).
std::optional<std::int16_t> read_decimal16(std::string_view text);

}  // namespace vx::ini
