// The PCBTEST.BAT change on disk: the new batch file and the copy of the old one are written
// beside it under temporary names and put in place by atomic replaces, the copy first, so
// that the old batch file is never lost and never replaced before its copy is safe.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_ops.h"
#include "platform/file_stream.h"
#include "setup/pcbtest.h"

namespace vx::setup {

namespace {

// The path with its last character replaced by "~": PCBTEST.BAT gives PCBTEST.BA~.
std::string temporary_name(std::string_view path) {
  std::string temp(path);
  temp.back() = '~';
  return temp;
}

bool is_read_only(std::string_view path) {
  std::uint8_t attributes = 0;
  return get_attributes(path, attributes) == DosError::ok &&
         (attributes & (attr::read_only | attr::directory)) != 0;
}

// A temporary file of an earlier run goes; one that cannot be deleted stops the change.
bool remove_leftover(const std::string& temp) {
  const DosError deleted = delete_file(temp);
  return deleted == DosError::ok || deleted == DosError::file_not_found ||
         deleted == DosError::path_not_found;
}

// Creates `temp` (it must not exist: a file that appeared since the leftover went is not
// ours) and writes it through `fill`, which returns false on a failed read of its source.
// The file is closed in every case; false, with the file removed, when anything failed.
template <typename Fill>
bool write_new(const std::string& temp, Translation translation, Fill fill) {
  FileStream out;
  if (out.open(temp, OpenMode::create_new, Share::deny_read_write, translation) != DosError::ok)
    return false;
  bool ok = fill(out);
  ok = ok && !out.error();
  ok = (out.close() == DosError::ok) && ok;
  if (!ok) (void)delete_file(temp);
  return ok;
}

bool put(FileStream& out, std::string_view text) { return out.write(text) == text.size(); }

}  // namespace

PatchResult rewrite_pcbtest(std::string_view path, std::string_view program_dir) {
  if (path.size() < 4) return PatchResult::failed;
  const std::string batch(path);
  const std::string old_path = batch.substr(0, batch.size() - 4) + ".OLD";
  const std::string new_temp = temporary_name(batch);
  const std::string old_temp = temporary_name(old_path);
  // Refused before anything is written: each would stop one of the replaces below.
  if (is_read_only(batch) || is_read_only(old_path)) return PatchResult::failed;

  FileStream lines;
  FileStream bytes;
  if (lines.open(batch, OpenMode::read, Share::deny_write, Translation::text) != DosError::ok ||
      bytes.open(batch, OpenMode::read, Share::deny_write) != DosError::ok) {
    return PatchResult::failed;
  }
  if (!remove_leftover(new_temp) || !remove_leftover(old_temp)) return PatchResult::failed;

  const bool written = write_new(new_temp, Translation::text, [&](FileStream& out) {
    bool ok = put(out, pcbtest_head_block());
    std::string line;
    while (ok && lines.gets(line, kBatchLinePiece)) ok = put(out, line);
    return ok && !lines.error() && put(out, pcbtest_tail_block(program_dir));
  });
  if (!written) return PatchResult::failed;

  const bool copied = write_new(old_temp, Translation::binary, [&](FileStream& out) {
    char buffer[4096];
    for (;;) {
      const std::size_t n = bytes.read(buffer, sizeof buffer);
      if (out.write(buffer, n) != n) return false;
      if (n < sizeof buffer) return !bytes.error();
    }
  });
  // PCBTEST.OLD is replaced only by a whole copy, and PCBTEST.BAT only once that copy is safe.
  if (!copied || replace_file(old_temp, old_path) != DosError::ok) {
    (void)delete_file(old_temp);
    (void)delete_file(new_temp);
    return PatchResult::failed;
  }
  if (replace_file(new_temp, batch) != DosError::ok) {
    (void)delete_file(new_temp);
    return PatchResult::failed;
  }
  return PatchResult::changed;
}

}  // namespace vx::setup
