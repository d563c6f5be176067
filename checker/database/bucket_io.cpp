#include "checker/database/bucket_io.h"

#include <array>

#include "checker/database/directory_io.h"
#include "checker/database/dupe_header.h"
#include "checker/database/little_endian.h"
#include "checker/database/slot_hash.h"
#include "checker/database/store_io.h"

namespace vx {

namespace {

bool read_record(DupeDatabase& db, std::int32_t offset, int global_depth, Bucket& bucket) {
  FileStream& idx = db.idx_file;
  // Head and keys in one read; then the counts and sizes, read as far as they are known to
  // reach: every key has at least its count and one size, so 5k bytes are certainly part of
  // the record, and each larger count extends that. No byte past the record is asked for.
  std::array<std::uint8_t, 2 + 4 * BUCKET_CAPACITY> head;
  if (!read_at(idx, offset, head.data(), 2)) return false;
  const int local_depth = head[0];
  const int key_count = head[1];
  if (key_count > BUCKET_CAPACITY || local_depth > global_depth) return false;
  if (!read_exact(idx, &head[2], 4 * static_cast<std::size_t>(key_count))) return false;
  bucket.local_depth = static_cast<std::uint8_t>(local_depth);
  get_u32s(bucket.keys.data(), &head[2], static_cast<std::size_t>(key_count));

  // Sized once for the longest record: the read needs no growing and no clearing.
  std::uint8_t* const rest = db.work->read_bytes.data();
  std::size_t have = 0;
  auto ensure = [&](std::size_t need) {
    if (need <= have) return true;
    if (!read_exact(idx, rest + have, need - have)) return false;
    have = need;
    return true;
  };
  std::size_t need = 5 * static_cast<std::size_t>(key_count);
  if (!ensure(need)) return false;
  // The usual record: every key holds one size, and the 5k bytes just read are all of it.
  bool all_single = true;
  for (int i = 0; i < key_count && all_single; ++i) all_single = rest[5 * i] == 1;
  if (all_single) {
    std::uint32_t* sizes = bucket.sizes.next_list_data();
    for (int i = 0; i < key_count; ++i) get_u32s(sizes + i, &rest[5 * i + 1], 1);
    bucket.sizes.commit_lists_of_one(key_count);
    bucket.key_count = key_count;
    return true;
  }
  std::size_t at = 0;
  for (int i = 0; i < key_count; ++i) {
    const std::uint8_t count = rest[at];
    if (count == 0 || count > MAX_SIZES_PER_KEY) return false;
    need += 4 * (std::size_t{count} - 1);
    if (!ensure(need)) return false;
    // The key count is raised only once the key's sizes are read, so that a failure leaves
    // nothing behind but cleared lists.
    std::uint32_t* sizes = bucket.sizes.next_list_data();
    get_u32s(sizes, &rest[at + 1], count);
    bucket.sizes.commit_list(count);
    at += 1 + 4 * std::size_t{count};
    bucket.key_count = i + 1;
  }
  return true;
}

}  // namespace

bool read_bucket(DupeDatabase& db, std::int32_t slot, Bucket& bucket) {
  DupeHeader header;
  if (!read_valid_header(db, header)) {
    free_size_lists(bucket);
    bucket.keys.fill(0);
    return false;
  }
  return read_bucket_under(db, header, slot, bucket);
}

bool read_bucket_under(DupeDatabase& db, const DupeHeader& header, std::int32_t slot,
                       Bucket& bucket) {
  free_size_lists(bucket);
  std::int32_t offset = 0;
  if (slot < 0 || slot > header.top_slot ||
      !read_slot(db, slot, offset) ||
      !read_record(db, offset, header.global_depth, bucket)) {
    // A record cut short may have left keys beyond the ones counted.
    free_size_lists(bucket);
    bucket.keys.fill(0);
    return false;
  }
  bucket.stored_offset = offset;
  bucket.stored_length = bucket_record_length(bucket);
  const SlotRange range = slot_range(bucket.local_depth, header.global_depth, slot);
  bucket.first_slot = range.first;
  bucket.last_slot = range.last;
  return true;
}

bool write_bucket(DupeDatabase& db, const Bucket& bucket) {
  forget_looked_up(db);
  const std::int32_t length = bucket_record_length(bucket);
  std::int64_t place = 0;
  if (auto fit = db.free_list.take_fit(length)) {
    place = *fit;
  } else {
    place = db.idx_file.size();
    if (place < 0 || place + length > INT32_MAX) {
      db.failed_write = true;   // the file would outgrow its 32-bit offsets
      return false;
    }
  }
  if (!write_slots(db, bucket.first_slot, bucket.last_slot, static_cast<std::int32_t>(place)))
    return false;
  // The buffer only grows, so a record is encoded without clearing bytes first.
  std::vector<std::uint8_t>& bytes = db.work->bytes;
  if (bytes.size() < static_cast<std::size_t>(length)) bytes.resize(static_cast<std::size_t>(length));
  const std::size_t n = encode_bucket_record(bucket, bytes.data());
  return write_at(db, db.idx_file, place, bytes.data(), n);
}

bool release_bucket_space(DupeDatabase& db, const Bucket& bucket) {
  std::int32_t offset = 0;
  if (!read_slot(db, bucket.first_slot, offset)) return false;
  // The record that the directory names is usually the one this operation read the bucket
  // from, and DUPE.IDX has not been written since: its stored length is known already.
  if (offset == bucket.stored_offset) {
    add_free_block(db.free_list, offset, bucket.stored_length);
    return true;
  }
  Bucket& stored = db.work->stored;
  if (!read_bucket(db, bucket.first_slot, stored)) return false;
  add_free_block(db.free_list, offset, bucket_record_length(stored));
  free_size_lists(stored);
  return true;
}

}  // namespace vx
