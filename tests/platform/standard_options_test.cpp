/*
 * Checks that a lone --help or --version is recognised and that the version text has its exact
 * wording.
 */
#include "platform/standard_options.h"

#include <gtest/gtest.h>

#include <string>

namespace vx {
namespace {

// The program name counts in argc, so only an argc of 2 can match; a further argument on either
// side, other letter case or a longer spelling gives none.
TEST(StandardOptions, OnlyTheOneAndOnlyArgumentCounts) {
  struct Case {
    std::vector<const char*> argv;
    StandardOption option;
  } cases[] = {
      {{"p", "--help"}, StandardOption::help},
      {{"p", "--version"}, StandardOption::version},
      {{"p"}, StandardOption::none},
      {{"p", "--help", "x"}, StandardOption::none},
      {{"p", "-aFILE", "--help"}, StandardOption::none},
      {{"p", "--HELP"}, StandardOption::none},
      {{"p", "-h"}, StandardOption::none},
      {{"p", "--versions"}, StandardOption::none},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(standard_option(static_cast<int>(c.argv.size()), c.argv.data()), c.option)
        << c.argv.size() << " " << c.argv.back();
  }
}

TEST(StandardOptions, VersionNamesProgramProjectVersionAndCopyright) {
  EXPECT_EQ(version_text("kelvanto"), "kelvanto (Vextrel) " + std::string(project_version()) +
                                          "\nCopyright (c) 2026 the Vextrel developers\n"
                                          "See the manual page kelvanto(1).\n");
  // The text above is compared with this same value, so an empty version would pass there
  // unnoticed.
  EXPECT_FALSE(project_version().empty());
}

}  // namespace
}  // namespace vx
