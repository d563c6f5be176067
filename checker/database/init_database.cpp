#include "checker/database/init_database.h"

#include "checker/database/bucket_io.h"
#include "checker/database/dupe_header.h"
#include "checker/database/free_list_io.h"
#include "checker/database/store_io.h"

namespace vx {

bool init_database(DupeDatabase& db) {
  db.free_list.clear();
  const DupeHeader header{0, 0};
  if (!save_free_list(db, header)) return false;
  Bucket& empty = db.work->found;
  free_size_lists(empty);
  empty.first_slot = 0;
  empty.last_slot = 0;
  empty.local_depth = 0;
  // With the free list empty the record goes to the end of the empty DUPE.IDX, offset 0.
  if (!write_bucket(db, empty)) return false;
  if (!db.ixx_file.flush()) return false;
  return db.idx_file.flush();
}

}  // namespace vx
