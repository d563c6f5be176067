#pragma once
// The readings of VEXTREL_CHILD_TIMEOUT that the checker and the dearchiver adapters must
// share: each text and the seconds it means (nullptr: the variable is unset).

#include <vector>

namespace vx::test {

struct ChildTimeoutCase {
  const char* text;
  int seconds;
};

inline const std::vector<ChildTimeoutCase>& child_timeout_cases() {
  static const std::vector<ChildTimeoutCase> cases = {
      {nullptr, 300},   {"", 300},        {"0", 300},        {"00", 300},
      {"000000", 300},  {"1", 1},         {"7", 7},          {"007", 7},
      {"300", 300},     {"86400", 86400}, {"86401", 86400},  {"0086401", 86400},
      {"99999999999999999999999", 86400}, {"-5", 300},       {"+5", 300},
      {" 5", 300},      {"5 ", 300},      {"5s", 300},       {"1.5", 300},
      {"0x10", 300},    {"ten", 300},     {"5\n", 300},
  };
  return cases;
}

}  // namespace vx::test
