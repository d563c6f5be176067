#pragma once
// A working copy of one bucket record, and the record's bytes.
//
// Record at offset P of DUPE.IDX: local_depth (1 byte), key_count k (1 byte), k keys of 4
// bytes, then for each key in order its count n (1 byte, 1..127) and its n sizes (4 bytes
// each, in stored order). Little-endian, no gaps. Length 2 + sum of (5 + 4n).
//
// A Bucket lives inside one operation. Its slot range is not stored anywhere: it is worked
// out when the bucket is read and set when a bucket is made by a split or a new store.

#include <array>
#include <cstdint>
#include <vector>

#include "checker/database/dupe_db.h"

namespace vx {

struct Bucket {
  std::int32_t first_slot = 0;   // first directory slot served
  std::int32_t last_slot = 0;    // last directory slot served
  std::uint8_t local_depth = 0;
  int key_count = 0;             // 0..BUCKET_CAPACITY
  std::array<std::uint32_t, BUCKET_CAPACITY> keys{};   // 0 at and beyond key_count
  std::array<std::vector<std::uint32_t>, BUCKET_CAPACITY> sizes;   // stored order
  // Where read_bucket found the record and how long it was there; -1 for a bucket that was
  // not read (a split's new half, a new store's bucket).
  std::int32_t stored_offset = -1;
  std::int32_t stored_length = 0;
};

// 2 + sum over the keys of (5 + 4 * number of sizes).
std::int32_t bucket_record_length(const Bucket& bucket);

// Sets every used key to 0 and empties its size list (the lists keep their memory, since
// the workspace reuses its buckets), and the key count to 0.
void free_size_lists(Bucket& bucket);

// Appends the record's bytes to `out`. Each count byte is the low 8 bits of the number of
// sizes; callers never hold more than 127 sizes under one key.
void encode_bucket_record(const Bucket& bucket, std::vector<std::uint8_t>& out);

// Index of `key` among the used keys, or -1.
int find_key(const Bucket& bucket, std::uint32_t key);

// The buckets that every operation works on, kept with the open store so that their size
// lists keep their memory from one operation to the next.
struct DupeWorkspace {
  Bucket found;      // the bucket being looked up or changed
  Bucket stored;     // the stored record of a bucket that is about to be released
  Bucket upper;      // the new bucket of a split
  std::vector<std::uint8_t> bytes;   // a record or a run of directory entries being written
  std::vector<std::uint8_t> read_bytes;   // the counts and sizes of a record being read
};

}  // namespace vx
