// Placeholder until the checker's start-up lands: says so and fails, never pretends to check.
#include <cstdio>

#include "checker/profile.h"

int main() {
  std::printf("vextrel (%.*s profile): the checker is not built yet\n",
              static_cast<int>(vx::kProfile.name.size()), vx::kProfile.name.data());
  return 1;
}
