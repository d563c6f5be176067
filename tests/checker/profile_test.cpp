// Each build of the checker has the record of its own profile, chosen by its one compile
// definition, with the values the profiles promise.
#include "checker/profile.h"

#include <gtest/gtest.h>

#include <string_view>

namespace vx {
namespace {

#if defined(VEXTREL_PROFILE_OS2)
constexpr std::string_view kBuiltAs = "OS/2";
#elif defined(VEXTREL_PROFILE_HOST)
constexpr std::string_view kBuiltAs = "Host";
#elif defined(VEXTREL_PROFILE_DOS)
constexpr std::string_view kBuiltAs = "DOS";
#else
constexpr std::string_view kBuiltAs = "no profile definition";
#endif

TEST(Profile, EachBuildHasTheRecordOfItsProfile) {
  const Profile expected[] = {
      {"DOS", 59, 59, 10, true, true, 58, 194, 55, false, 0},
      {"OS/2", 255, 254, 0, false, false, 58, 194, 55, false, 0},
      {"Host", 255, 254, 10, false, true, 4095, 131071, 251, true, 3},
  };
  ASSERT_EQ(kProfile.name, kBuiltAs);
  const Profile* row = nullptr;
  for (const Profile& p : expected) {
    if (p.name == kProfile.name) row = &p;
  }
  ASSERT_NE(row, nullptr) << kProfile.name;
  EXPECT_EQ(kProfile.path_max, row->path_max);
  EXPECT_EQ(kProfile.list_line_max, row->list_line_max);
  EXPECT_EQ(kProfile.retry_pause_ms, row->retry_pause_ms);
  EXPECT_EQ(kProfile.has_runner, row->has_runner);
  EXPECT_EQ(kProfile.dearchives, row->dearchives);
  EXPECT_EQ(kProfile.shell_program_max, row->shell_program_max);
  EXPECT_EQ(kProfile.shell_arguments_max, row->shell_arguments_max);
  EXPECT_EQ(kProfile.base_name_max, row->base_name_max);
  EXPECT_EQ(kProfile.host_paths, row->host_paths);
  EXPECT_EQ(kProfile.error_status, row->error_status);
  // A file of the store (base name and ".IDX") is a path of the profile.
  EXPECT_LE(kProfile.base_name_max + 4, static_cast<std::size_t>(kProfile.path_max));
}

}  // namespace
}  // namespace vx
