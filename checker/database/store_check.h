#pragma once
// Checking, measuring and listing a store from the bytes of its three files, without the
// store's own reading code, so that it can judge that code's output. Used by vextrel-db and
// by the tests.
//
// verify checks, in this order, and stops at the first broken rule:
//   header: global depth at most 31 and top_slot = 2^depth - 1;
//   directory: DUPE.IXX holds at least 2^depth entries, each inside DUPE.IDX;
//   records: each named record lies inside DUPE.IDX, has local depth <= global depth, at
//     most 50 keys, 1 to 127 sizes per key;
//   blocks: the slots naming a record are exactly the aligned block of 2^(D - L) slots;
//     no record serves two blocks and no two records overlap;
//   keys: every key's slot lies in its bucket's block, and the keys of a bucket are
//     distinct (so no key is stored twice in the store);
//   free list: each stretch lies inside DUPE.IDX with a positive length, the list is
//     ordered by length, no two stretches overlap or touch, no stretch overlaps a record.

#include <cstdint>
#include <string>
#include <vector>

namespace vx {

struct StoreBytes {
  std::vector<std::uint8_t> idx, ixx, izx;
};

struct StoreFacts {
  int global_depth = 0;
  std::int64_t slots = 0;
  std::int64_t buckets = 0;
  std::int64_t keys = 0;
  std::int64_t signatures = 0;     // sizes over all keys
  std::int64_t record_bytes = 0;   // bytes of DUPE.IDX held by records
  std::int64_t free_stretches = 0;
  std::int64_t free_bytes = 0;
  bool end_marker = false;         // DUPE.IZX ends its list with -1, -1
};

struct CheckResult {
  bool ok = false;
  std::string message;   // the first broken rule, in words; empty when ok
  StoreFacts facts;      // filled as far as the check got
};

CheckResult verify_store(const StoreBytes& store);

// A listing of the directory (runs of slots naming one record), every bucket with its
// keys and sizes, and the free list. Works on a damaged store as far as it can be read.
std::string dump_store(const StoreBytes& store);

}  // namespace vx
