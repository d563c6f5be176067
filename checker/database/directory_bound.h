#pragma once
// How far the directory may grow. A bucket splits when a 51st key comes to it, and the
// directory doubles when that bucket already uses all of its bits; so keys that share many
// low bits double the directory again and again. The CRC-32s of real files are random and
// never do, but a ZIP's member CRCs are whatever its central directory claims: 51 keys
// sharing their low 26 bits would take the directory to 2^27 entries (512 MB), and every
// later insertion into the buckets it left behind would rewrite millions of entries.
//
// So a doubling is made only while the doubled directory holds at most 2^16 entries, or the
// directory holds at most 8 entries per key the store holds: the directory never holds more
// than the larger of 2^16 and 16 entries per stored key. Random keys double it at about one
// entry per 25 keys, some 200 times below that (docs/duplicate-store.md gives the figures).
// An insertion that needs a refused doubling is not made.

#include <cstdint>

#include "checker/database/dupe_db.h"
#include "checker/database/dupe_header.h"

namespace vx {

inline constexpr int DIRECTORY_FLOOR_DEPTH = 16;                 // doublings up to 2^16 entries
inline constexpr std::int64_t DIRECTORY_ENTRIES_PER_KEY = 8;     // before a doubling, at most

enum class DirectoryGrowth {
  allowed,      // the directory may double
  bounded,      // it holds more than 8 entries per stored key already
  unreadable,   // a directory entry could not be read: nothing may change
};

// Whether the directory of `header` (read and checked by the caller) may double. Beyond the
// floor the store's keys are counted, bucket by bucket through the directory, until there are
// enough; the count is kept with the open store and follows every new key stored (see
// note_new_key), so it is made at most once per run and depth, and never when the floor
// decides.
DirectoryGrowth directory_growth(DupeDatabase& db, const DupeHeader& header);

// Called after every key stored that the store did not hold before.
void note_new_key(DupeDatabase& db);

// Forgets the count (an open: the files may have changed since the last run).
void forget_key_count(DupeDatabase& db);

}  // namespace vx
