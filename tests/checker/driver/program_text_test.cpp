#include "checker/driver/program_text.h"

#include <gtest/gtest.h>

#include <string>

#include "checker/profile.h"
#include "platform/standard_options.h"

namespace vx {
namespace {

TEST(ProgramText, BannerNamesProductVersionProfileAndThisProjectOnOneLine) {
  const std::string& banner = program_banner();
  EXPECT_EQ(banner, "Morvaine Duplicate Monitor 1.05 " + std::string(kProfile.name) +
                        ", Copyright (c) 2026 the Vextrel developers");
  // A banner of 80 characters would wrap the row it is written on.
  EXPECT_LT(banner.size(), 80u);
  // The title bar puts pad - 1 blanks before it: the banner must leave that room on 80 columns.
  const int pad = 40 - static_cast<int>(banner.size()) / 2;
  EXPECT_LE(pad - 1 + static_cast<int>(banner.size()), 80);
}

TEST(ProgramText, HelpNamesTheProgramItsJobsItsPathLimitAndItsManualPage) {
  const std::string help = help_text("vextrel-x");
  EXPECT_EQ(help.rfind("Usage: vextrel-x JOB [WORKDIR]\n", 0), 0u) << help;
  for (const char* part : {"-lLISTFILE", "-aFILE", "-fFILE", "-dDIRECTORY", "VEXTREL_DRIVES",
                           "See vextrel-x(1).\n"}) {
    EXPECT_NE(help.find(part), std::string::npos) << part;
  }
  EXPECT_NE(help.find("at most " + std::to_string(kProfile.path_max) + " characters"),
            std::string::npos) << help;
  EXPECT_EQ(help.find('\r'), std::string::npos);
  // Only the host profile takes host paths and ends a run it could not check with 3.
  const bool host = kProfile.name == "Host";
  EXPECT_EQ(help.find("a path that begins with / is a host path") != std::string::npos, host);
  EXPECT_EQ(help.find("3 not checked") != std::string::npos, host) << help;
  EXPECT_EQ(help.find("usage text or an error report") != std::string::npos, !host) << help;
}

}  // namespace
}  // namespace vx
