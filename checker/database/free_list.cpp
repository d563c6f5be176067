#include "checker/database/free_list.h"

namespace vx {

void FreeList::clear() {
  by_offset_.clear();
  by_fit_.clear();
  next_age_ = 0;
}

std::vector<FreeBlock> FreeList::blocks() const {
  std::vector<FreeBlock> out;
  out.reserve(by_fit_.size());
  for (const auto& [key, offset] : by_fit_) out.push_back({offset, key.first});
  return out;
}

std::int64_t FreeList::total_length() const {
  std::int64_t sum = 0;
  for (const auto& [offset, info] : by_offset_) sum += info.length;
  return sum;
}

void FreeList::insert(std::int32_t offset, std::int32_t length) {
  const std::uint64_t age = next_age_++;
  // A second stretch at one offset could only come from a damaged list; it is dropped.
  if (by_offset_.emplace(offset, Info{length, age}).second) by_fit_.insert({{length, age}, offset});
}

void FreeList::erase(std::map<std::int32_t, Info>::iterator it) {
  by_fit_.erase({{it->second.length, it->second.age}, it->first});
  by_offset_.erase(it);
}

bool FreeList::append_loaded(FreeBlock block) {
  if (block.offset < 0 || block.length <= 0) return false;
  const std::int64_t end = std::int64_t{block.offset} + block.length;
  if (end > INT32_MAX) return false;
  auto next = by_offset_.lower_bound(block.offset);
  if (next != by_offset_.end() && next->first < end) return false;
  if (next != by_offset_.begin()) {
    auto prev = std::prev(next);
    if (std::int64_t{prev->first} + prev->second.length > block.offset) return false;
  }
  insert(block.offset, block.length);
  return true;
}

std::optional<std::int32_t> FreeList::take_fit(std::int32_t length) {
  auto fit = by_fit_.lower_bound({{length, 0}, INT32_MIN});
  if (fit == by_fit_.end()) return std::nullopt;
  const std::int32_t offset = fit->second;
  const std::int32_t stretch = fit->first.first;
  erase(by_offset_.find(offset));
  add(offset + length, stretch - length);
  return offset;
}

void FreeList::add(std::int32_t offset, std::int32_t length) {
  if (length <= 0) return;
  // Absorb neighbours until none touches; with a list that keeps its rule this takes at
  // most one on each side.
  for (bool absorbed = true; absorbed;) {
    absorbed = false;
    const std::int64_t end = std::int64_t{offset} + length;
    if (end <= INT32_MAX) {
      auto after = by_offset_.find(static_cast<std::int32_t>(end));
      if (after != by_offset_.end()) {
        length += after->second.length;
        erase(after);
        absorbed = true;
      }
    }
    auto next = by_offset_.lower_bound(offset);
    if (next != by_offset_.begin()) {
      auto before = std::prev(next);
      if (std::int64_t{before->first} + before->second.length == offset) {
        offset = before->first;
        length += before->second.length;
        erase(before);
        absorbed = true;
      }
    }
  }
  insert(offset, length);
}

}  // namespace vx
