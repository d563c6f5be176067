#include "checker/database/replace_through_temp.h"

#include "checker/database/run_journal.h"
#include "checker/database/store_file.h"
#include "checker/database/store_io.h"
#include "platform/file_ops.h"

namespace vx {

bool replace_through_temp(DupeDatabase& db, StoreFile which,
                          const std::function<bool(FileStream&)>& write_content,
                          Durability durability) {
  const bool synced = durability == Durability::synced;
  const std::string temp = temp_hash_name(db.base_name);
  const std::string name = store_file_name(db.base_name, which == StoreFile::ixx ? ".IXX" : ".IZX");
  const JournalFile journaled = which == StoreFile::ixx ? JournalFile::ixx : JournalFile::izx;
  FileStream& field = which == StoreFile::ixx ? db.ixx_file : db.izx_file;
  // Every original byte of the old file is in the journal, on disk, before the temporary is
  // made; the new file's bytes over them follow it before the replace.
  if (!journal_keep_whole(db, journaled)) {
    db.failed_write = true;
    return false;
  }

  // open_shared's update mode does not truncate: an older, longer temporary would keep its
  // tail behind the new content.
  if (file_exists(temp)) (void)delete_file(temp);
  FileStream temporary;
  if (!open_store_file(temp, 'w', temporary)) return false;
  bool written =
      temporary.seek(0) && write_content(temporary) && (synced ? temporary.sync() : temporary.flush());
  const std::int64_t length = written ? temporary.size() : -1;
  if (written && length >= 0 &&
      !journal_before_replace(db, journaled, length, [&](std::int64_t offset, std::uint8_t* out, std::size_t n) {
        return read_at(temporary, offset, out, n);
      }, synced)) {
    db.failed_write = true;
    written = false;
  }
  const bool closed = temporary.close() == DosError::ok;
  if (!written || length < 0 || !closed) {
    (void)delete_file(temp);
    return false;
  }
  // The old file is closed before the replace and opened again after it; the store stays
  // locked meanwhile, since DUPE.IDX, which every opener takes first, remains open.
  (void)field.close();
  const bool replaced = (synced ? replace_file(temp, name) : replace_file_unsynced(temp, name)) == DosError::ok;
  if (!replaced) (void)delete_file(temp);
  const bool reopened = open_store_file(name, 'w', field);
  if (reopened && db.journal->active) journal_attach_stream(db, journaled);
  return replaced && reopened;
}

}  // namespace vx
