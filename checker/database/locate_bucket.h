#pragma once
// Finding the bucket that serves a key, and adding a size to it.

#include <cstdint>

#include "checker/database/bucket.h"
#include "checker/database/dupe_db.h"
#include "checker/database/dupe_header.h"

namespace vx {

enum class Locate {
  found,        // the bucket holds the key
  absent,       // the bucket was read and does not hold the key
  beyond_top,   // the key's slot lies beyond the header's top slot; no bucket was read
  unreadable,   // the header, the directory entry or the record could not be read
};

// Reads the bucket that serves `key` into `bucket` (through the key's slot under the
// header's global depth) and tells whether the key is among its keys. The header it read
// goes to `*read` when that is given and the header could be read.
Locate locate_bucket(DupeDatabase& db, std::uint32_t key, Bucket& bucket,
                     DupeHeader* read = nullptr);

enum class InsertStep {
  done,      // the size is stored
  again,     // the bucket was split; the insertion must start again from the header
  refused,   // nothing was written (unreadable record, 128th size, split impossible or
             // refused by the directory's bound)
};

// Adds `size` under `key` to the bucket that locate_bucket read: appended to the key's list
// when the key is there, else as a new key; a full bucket is split instead (`again`).
InsertStep insert_into_bucket(DupeDatabase& db, Bucket& bucket, std::uint32_t key,
                              std::uint32_t size);

}  // namespace vx
