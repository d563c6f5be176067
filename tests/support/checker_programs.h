#pragma once
// The built checker, one program per profile, for the end-to-end tests that run each of them.

#include <string>
#include <string_view>

namespace vx::test {

inline constexpr const char* kCheckerPrograms[] = {"vextrel", "vextrel-os2", "vextrel-host"};

// The exit status with which a program ends a run it could not check (an error report): 3,
// "not checked", for the host profile; 0 for the DOS and OS/2 profiles.
inline int not_checked_status(std::string_view program) {
  return program == "vextrel-host" ? 3 : 0;
}

// A test name for a program's instance: "Dos", "Os2", "Host".
inline std::string profile_test_name(std::string_view program) {
  if (program == "vextrel") return "Dos";
  if (program == "vextrel-os2") return "Os2";
  return "Host";
}

}  // namespace vx::test
