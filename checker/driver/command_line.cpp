/*
 * Turns the raw command-line words into a job, a work directory and a program directory by text
 * tests alone. Nothing here touches the disk or reports an error, so the caller has to ask
 * job_argument_empty and path_fits before it uses a result.
 */
#include "checker/driver/command_line.h"

#include <cctype>

#include "checker/profile.h"
#include "config/ini_reader.h"

namespace vx {
namespace {

bool has_prefix(std::string_view text, char option) {
  return text.size() >= 2 && text[0] == '-' &&
         std::tolower(static_cast<unsigned char>(text[1])) == option;
}

}  // namespace

std::string strip_to_directory(std::string_view path) {
  // Tests the last index down to 1; comparing before the decrement keeps the unsigned index from
  // wrapping on an empty path. "\VEXTREL.EXE" has its only backslash at index 0 and yields "".
  for (std::size_t i = path.size(); i-- > 1;) {
    if (path[i] == '\\') return std::string(path.substr(0, i + 1));
  }
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    return std::string(path.substr(0, 2));
  }
  return {};
}

JobArgument parse_job_argument(std::string_view argument) {
  JobArgument job;
  std::string_view rest = argument;
  // Here rest is not shortened, so the later tests still see "-l" and fail, and mode stays
  // MODE_PATH. job_path then holds the whole argument, which is why job_argument_empty looks at
  // list_path for a list run.
  if (has_prefix(rest, 'l')) {
    job.list_run = true;
    job.list_path = std::string(rest.substr(2));
  }
  if (has_prefix(rest, 'f')) {
    rest.remove_prefix(2);
    job.mode = MODE_ARCHIVE_ONLY;
  }
  if (has_prefix(rest, 'd')) {
    rest.remove_prefix(2);
    job.mode = MODE_DIRECTORY;
  }
  // Each prefix is tested once, in this order: "-a-fX" gives MODE_ANY on the path "-fX".
  if (has_prefix(rest, 'a')) {
    rest.remove_prefix(2);
    job.mode = MODE_ANY;
  }
  job.job_path = std::string(rest);
  return job;
}

bool job_argument_empty(const JobArgument& job) {
  return job.list_run ? job.list_path.empty() : job.job_path.empty();
}

std::string work_dir_argument(std::string_view argument) {
  std::string dir(argument);
  trim_line_end(dir);
  // Only one backslash goes, so "C:\" becomes "C:" and "C:\W\\" keeps one.
  if (!dir.empty() && dir.back() == '\\') dir.pop_back();
  return dir;
}

bool path_fits(std::string_view path) {
  return path.size() <= static_cast<std::size_t>(kProfile.path_max);
}

}  // namespace vx
