/*
 * Checks the wording that to_string gives to DOS error numbers. One table holds the expected
 * enumerator, number and text of a code, and the single test uses it twice: first row by row, then
 * as the list of numbers to leave out while it tries 0 to 255.
 */
#include "platform/dos_error.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

namespace vx {
namespace {

// Every code the host layer returns, with the number DOS gives it and its text.
struct Code {
  DosError error;
  int number;
  std::string_view text;
};
constexpr Code kCodes[] = {
    {DosError::ok, 0, "ok"},
    {DosError::invalid_function, 1, "invalid function"},
    {DosError::file_not_found, 2, "file not found"},
    {DosError::path_not_found, 3, "path not found"},
    {DosError::too_many_open_files, 4, "too many open files"},
    {DosError::access_denied, 5, "access denied"},
    {DosError::invalid_handle, 6, "invalid handle"},
    {DosError::memory_trashed, 7, "memory control blocks destroyed"},
    {DosError::insufficient_memory, 8, "insufficient memory"},
    {DosError::invalid_block, 9, "invalid memory block address"},
    {DosError::bad_environment, 10, "invalid environment"},
    {DosError::bad_format, 11, "invalid format"},
    {DosError::invalid_drive, 15, "invalid drive"},
    {DosError::current_directory, 16, "attempt to remove the current directory"},
    {DosError::not_same_device, 17, "not same device"},
    {DosError::no_more_files, 18, "no more files"},
    {DosError::not_ready, 21, "drive not ready"},
    {DosError::write_fault, 29, "write fault"},
    {DosError::read_fault, 30, "read fault"},
    {DosError::general_failure, 31, "general failure"},
    {DosError::sharing_violation, 32, "sharing violation"},
    {DosError::lock_violation, 33, "lock violation"},
    {DosError::disk_full, 39, "disk full"},
    {DosError::file_exists, 80, "file exists"},
};

TEST(DosError, EveryCodeHasItsOwnText) {
  std::set<std::string_view> texts;
  for (const Code& c : kCodes) {
    EXPECT_EQ(static_cast<int>(c.error), c.number) << c.text;
    EXPECT_EQ(to_string(c.error), c.text) << "code " << c.number;
    // insert returns false in second when the set already holds the text, so two codes that share
    // a wording fail here. The set stores views, so the text behind them has to stay valid until
    // the loop ends.
    EXPECT_TRUE(texts.insert(to_string(c.error)).second)
        << "the text of code " << c.number << " is not its own";
  }
  // A number that is none of the codes above (a value cast from elsewhere, or a code added
  // without its row here) reads as unknown.
  for (int number = 0; number <= 255; ++number) {
    bool listed = false;
    // The numbers have gaps, so each one is looked up instead of being compared with a range: 11
    // and 15 are listed and skipped, while 12, 13 and 14 must read as unknown.
    for (const Code& c : kCodes) listed |= c.number == number;
    if (listed) continue;
    EXPECT_EQ(to_string(static_cast<DosError>(number)), "unknown DOS error") << "code " << number;
  }
}

}  // namespace
}  // namespace vx
