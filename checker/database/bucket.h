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
#include <span>
#include <vector>

#include "checker/database/dupe_db.h"

namespace vx {

// The size lists of a bucket's keys, list i for key i, stored one after the other in one
// array that is allocated once for the largest record (50 keys of 127 sizes), so reading or
// changing a bucket allocates nothing and a record's sizes are copied in one pass. Lists
// exist for keys 0..lists()-1; a list beyond them reads as empty.
class SizeLists {
 public:
  SizeLists();
  int lists() const { return lists_; }
  // The sizes of key i, in stored order (empty for i outside 0..lists()-1).
  std::span<const std::uint32_t> operator[](int i) const {
    if (i < 0 || i >= lists_) return {};
    return {data_.data() + start_[i], data_.data() + start_[i + 1]};
  }
  std::size_t count(int i) const { return (*this)[i].size(); }
  // Whether each of the first k lists (k <= lists()) holds exactly one size; for all the
  // lists, known without looking at them.
  bool one_each(int k) const {
    if (k == lists_) return not_one_ == 0;
    bool all = true;
    for (int i = 0; i <= k; ++i) all &= start_[i] == i;
    return all;
  }
  // The first size of list 0; list i follows list i - 1 directly.
  const std::uint32_t* first_size() const { return data_.data(); }
  // Sizes in the first k lists together.
  std::size_t total(int k) const { return start_[k < lists_ ? k : lists_]; }
  void clear() {
    lists_ = 0;
    not_one_ = 0;
  }
  // Adds the list of the next key (lists() grows by one). false, and nothing changed, when
  // there are BUCKET_CAPACITY lists already or the list is longer than MAX_SIZES_PER_KEY.
  bool append_list(std::span<const std::uint32_t> sizes);
  // Appends one size to list i. false, and nothing changed, when i is not a list or it
  // holds MAX_SIZES_PER_KEY sizes.
  bool push_back(int i, std::uint32_t size);
  // Removes list i; the later lists move down by one.
  void erase_list(int i);
  // For read_bucket: room for the next key's n sizes, filled by the caller, then
  // commit_list() makes them list lists(). n <= MAX_SIZES_PER_KEY, lists() < capacity.
  std::uint32_t* next_list_data() { return data_.data() + start_[lists_]; }
  void commit_list(std::size_t n) {
    start_[lists_ + 1] = static_cast<std::uint16_t>(start_[lists_] + n);
    ++lists_;
    if (n != 1) ++not_one_;
  }
  // For read_bucket, on empty lists: the first n sizes at next_list_data() become n lists
  // of one size each. n <= BUCKET_CAPACITY.
  void commit_lists_of_one(int n) {
    for (int i = 0; i <= n; ++i) start_[i] = static_cast<std::uint16_t>(i);
    lists_ = n;
    not_one_ = 0;
  }

 private:
  int lists_ = 0;
  int not_one_ = 0;   // lists whose count is not 1
  std::array<std::uint16_t, BUCKET_CAPACITY + 1> start_{};   // list i: start_[i]..start_[i+1]
  std::vector<std::uint32_t> data_;
};

struct Bucket {
  std::int32_t first_slot = 0;   // first directory slot served
  std::int32_t last_slot = 0;    // last directory slot served
  std::uint8_t local_depth = 0;
  int key_count = 0;             // 0..BUCKET_CAPACITY
  std::array<std::uint32_t, BUCKET_CAPACITY> keys{};   // 0 at and beyond key_count
  SizeLists sizes;               // one list per key, in stored order; sizes.lists() == key_count
  // Where read_bucket found the record and how long it was there; -1 for a bucket that was
  // not read (a split's new half, a new store's bucket).
  std::int32_t stored_offset = -1;
  std::int32_t stored_length = 0;
};

// 2 + sum over the keys of (5 + 4 * number of sizes).
std::int32_t bucket_record_length(const Bucket& bucket);

// Sets every used key to 0, empties the size lists (their array stays, since the workspace
// reuses its buckets) and sets the key count to 0.
void free_size_lists(Bucket& bucket);

// Appends the record's bytes to `out`. Each count byte is the low 8 bits of the number of
// sizes; callers never hold more than 127 sizes under one key.
void encode_bucket_record(const Bucket& bucket, std::vector<std::uint8_t>& out);
// The same bytes into `out`, which has room for bucket_record_length(bucket) bytes; returns
// how many were written (that length).
std::size_t encode_bucket_record(const Bucket& bucket, std::uint8_t* out);

// Index of `key` among the used keys, or -1.
int find_key(const Bucket& bucket, std::uint32_t key);

// The buckets that every operation works on, kept with the open store so that their size
// lists keep their memory from one operation to the next.
struct DupeWorkspace {
  Bucket found;      // the bucket being changed (or made, for a new store)
  Bucket stored;     // the stored record of a bucket that is about to be released
  Bucket upper;      // the new bucket of a split
  // The bucket that the last lookup read (a lookup reads into it), for the insertion of the
  // same CRC that follows a lookup that did not find its size: the insertion still reads
  // the header and the key's directory entry, and changes this copy in place only when they
  // name the same record and nothing was written since (every write forgets it).
  Bucket looked_up;
  std::uint32_t looked_up_crc = 0;
  std::uint8_t looked_up_depth = 0;
  std::int32_t looked_up_top = 0;
  bool looked_up_valid = false;
  // The keys counted for the directory's bound (checker/database/directory_bound.h), kept up
  // to date by every new key stored since; -1 when not counted since the open. All of them
  // when counted_all, else as many as the count needed before it stopped.
  std::int64_t counted_keys = -1;
  bool counted_all = false;
  std::vector<std::uint8_t> bytes;   // a record or a run of directory entries being written
  // The counts and sizes of a record being read, as long as the longest record's.
  std::vector<std::uint8_t> read_bytes =
      std::vector<std::uint8_t>(BUCKET_CAPACITY * (1 + 4 * std::size_t{MAX_SIZES_PER_KEY}));
};

// Forgets the bucket kept by the last lookup; called by everything that writes the store.
inline void forget_looked_up(DupeDatabase& db) {
  if (db.work) db.work->looked_up_valid = false;
}

}  // namespace vx
