#include "checker/database/bucket.h"

#include "checker/database/little_endian.h"

namespace vx {

std::int32_t bucket_record_length(const Bucket& bucket) {
  std::int32_t length = 2;
  for (int i = 0; i < bucket.key_count; ++i)
    length += 5 + 4 * static_cast<std::int32_t>(bucket.sizes[i].size());
  return length;
}

void free_size_lists(Bucket& bucket) {
  for (int i = 0; i < bucket.key_count; ++i) {
    bucket.keys[i] = 0;
    bucket.sizes[i].clear();
  }
  bucket.key_count = 0;
  bucket.stored_offset = -1;
  bucket.stored_length = 0;
}

void encode_bucket_record(const Bucket& bucket, std::vector<std::uint8_t>& out) {
  out.push_back(bucket.local_depth);
  out.push_back(static_cast<std::uint8_t>(bucket.key_count));
  for (int i = 0; i < bucket.key_count; ++i) put_u32(out, bucket.keys[i]);
  for (int i = 0; i < bucket.key_count; ++i) {
    out.push_back(static_cast<std::uint8_t>(bucket.sizes[i].size() & 0xFF));
    for (std::uint32_t size : bucket.sizes[i]) put_u32(out, size);
  }
}

int find_key(const Bucket& bucket, std::uint32_t key) {
  for (int i = 0; i < bucket.key_count; ++i)
    if (bucket.keys[i] == key) return i;
  return -1;
}

}  // namespace vx
