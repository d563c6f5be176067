// Placeholder until the setup program lands: says so and fails.
#include <cstdio>

int main() {
  std::printf("kelvanto: the setup program is not built yet\n");
  return 1;
}
