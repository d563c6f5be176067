/*
 * Gathers the paths the run cannot lose, asks work_dir_refusal whether the work directory may go,
 * and calls clear_work_dir only when it has no objection. Each refusal becomes a note for the
 * report.
 */
#include "checker/driver/leftover_work_dir.h"

#include <vector>

#include "checker/scan/work_dir.h"
#include "platform/drive_map.h"
#include "platform/file_ops.h"

namespace vx {
namespace {

std::string current_directory_path() {
  std::string directory;
  // When the query fails the path falls back to the drive's root, such as "C:\".
  if (current_directory(0, directory) != DosError::ok) directory.clear();
  return std::string(1, current_drive()) + ":\\" + directory;
}

// The second text of each pair completes the sentence "it holds ..." in the refusal note, so it
// has to read as a noun phrase.
std::vector<KeptPath> kept_paths(const RunState& run) {
  const std::string& job = run.job.list_run ? run.job.list_path : run.job.job_path;
  return {
      {run.program_dir + "MORVAINE.INI", "the program directory"},
      {run.db_base + ".IDX", "the store"},
      {current_directory_path(), "the current directory"},
      {job, "the job's path " + job},
  };
}

}  // namespace

LeftoverClear clear_leftover_work_dir(const RunState& run) {
  // The default result has cleared set to true, so no configured directory, or none on the disk,
  // counts as success.
  if (run.work_dir.empty() || !path_exists(run.work_dir)) return {};
  const std::vector<KeptPath> kept = kept_paths(run);
  // Read only in the holds_kept case, where it names the kept path concerned; kept must stay alive
  // until the note is built.
  const KeptPath* held = nullptr;
  switch (work_dir_refusal(run.work_dir, kept, &held)) {
    case WorkDirRefusal::none:
      break;
    case WorkDirRefusal::name:
      return {false, ""};
    case WorkDirRefusal::drive_root:
      return {false, "Nothing was deleted: a drive's root is never a work directory"};
    case WorkDirRefusal::not_a_directory:
      return {false, "Nothing was deleted: it is a file or a link, not a directory"};
    case WorkDirRefusal::holds_kept:
      return {false, "Nothing was deleted: it holds " + held->what};
    case WorkDirRefusal::not_ours:
      return {false, "Nothing was deleted: it is not empty and the checker did not make it"};
  }
  if (clear_work_dir(run.work_dir, kept) != 0) return {false, ""};
  return {};
}

}  // namespace vx
