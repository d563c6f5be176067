#include "checker/database/bucket.h"

#include <algorithm>

#include "checker/database/little_endian.h"

namespace vx {

SizeLists::SizeLists() : data_(BUCKET_CAPACITY * std::size_t{MAX_SIZES_PER_KEY}) {}

bool SizeLists::append_list(std::span<const std::uint32_t> sizes) {
  if (lists_ >= BUCKET_CAPACITY || sizes.size() > MAX_SIZES_PER_KEY) return false;
  std::copy(sizes.begin(), sizes.end(), next_list_data());
  commit_list(sizes.size());
  return true;
}

bool SizeLists::push_back(int i, std::uint32_t size) {
  const std::size_t had = count(i);
  if (i < 0 || i >= lists_ || had >= MAX_SIZES_PER_KEY) return false;
  if (had == 1) ++not_one_;
  if (had == 0) --not_one_;
  // The array holds 127 sizes for each of the 50 keys, so while list i is short of 127
  // there is room for one more: the later lists move up by one.
  std::uint32_t* const data = data_.data();
  std::copy_backward(data + start_[i + 1], data + start_[lists_], data + start_[lists_] + 1);
  data[start_[i + 1]] = size;
  for (int j = i + 1; j <= lists_; ++j) ++start_[j];
  return true;
}

void SizeLists::erase_list(int i) {
  if (i < 0 || i >= lists_) return;
  const std::uint16_t n = static_cast<std::uint16_t>(start_[i + 1] - start_[i]);
  if (n != 1) --not_one_;
  std::uint32_t* const data = data_.data();
  std::copy(data + start_[i + 1], data + start_[lists_], data + start_[i]);
  for (int j = i + 1; j < lists_; ++j) start_[j] = static_cast<std::uint16_t>(start_[j + 1] - n);
  --lists_;
}

std::int32_t bucket_record_length(const Bucket& bucket) {
  // 2 + sum of (5 + 4 n_i) = 2 + 5 k + 4 * (all sizes of the k keys).
  return 2 + 5 * bucket.key_count + 4 * static_cast<std::int32_t>(bucket.sizes.total(bucket.key_count));
}

void free_size_lists(Bucket& bucket) {
  std::fill_n(bucket.keys.begin(), bucket.key_count, 0u);
  bucket.sizes.clear();
  bucket.key_count = 0;
  bucket.stored_offset = -1;
  bucket.stored_length = 0;
}

std::size_t encode_bucket_record(const Bucket& bucket, std::uint8_t* out) {
  std::uint8_t* p = out;
  *p++ = bucket.local_depth;
  *p++ = static_cast<std::uint8_t>(bucket.key_count);
  put_u32s(p, bucket.keys.data(), static_cast<std::size_t>(bucket.key_count));
  p += 4 * bucket.key_count;
  // The lists lie back to back in key order, so the sizes are taken in one pass.
  const std::uint32_t* sizes = bucket.sizes.first_size();
  const auto k = static_cast<std::size_t>(bucket.key_count);
  if (bucket.key_count <= bucket.sizes.lists() && bucket.sizes.one_each(bucket.key_count)) {
    // The usual record: one size under every key, a count byte of 1 before each.
    for (std::size_t i = 0; i < k; ++i, p += 5) {
      p[0] = 1;
      put_u32s(p + 1, sizes + i, 1);
    }
    return static_cast<std::size_t>(p - out);
  }
  for (int i = 0; i < bucket.key_count; ++i) {
    const std::size_t n = bucket.sizes.count(i);
    *p++ = static_cast<std::uint8_t>(n & 0xFF);
    put_u32s(p, sizes, n);
    sizes += n;
    p += 4 * n;
  }
  return static_cast<std::size_t>(p - out);
}

void encode_bucket_record(const Bucket& bucket, std::vector<std::uint8_t>& out) {
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(bucket_record_length(bucket)));
  (void)encode_bucket_record(bucket, out.data() + at);
}

int find_key(const Bucket& bucket, std::uint32_t key) {
  for (int i = 0; i < bucket.key_count; ++i)
    if (bucket.keys[i] == key) return i;
  return -1;
}

}  // namespace vx
