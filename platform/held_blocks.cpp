#include "platform/held_blocks.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/errno_map.h"
#include "platform/host_calls.h"

namespace vx {
namespace {

constexpr std::int64_t kBlock = static_cast<std::int64_t>(HeldBlocks::kBlockSize);

}  // namespace

HeldBlocks::HeldBlocks(StreamCursor& cursor, HeldChanges policy, std::int64_t disk_size)
    : c_(cursor), policy_(std::move(policy)), disk_size_(disk_size) {
  // The index sized for the file as it is, in one allocation rather than by doubling.
  near_.resize(static_cast<std::size_t>(
      std::clamp<std::int64_t>((disk_size + kBlock - 1) / kBlock, 0, kNearBlocks)));
}

void HeldBlocks::make_current(Block& block) {
  cur_ = &block;
  cur_start_ = block.number * kBlock;
  block.referenced = true;
}

HeldBlocks::Block* HeldBlocks::find(std::int64_t number) {
  if (number < kNearBlocks) {
    const auto at = static_cast<std::size_t>(number);
    if (at >= near_.size() || near_[at] == 0) return nullptr;
    return &slot(near_[at] - 1);
  }
  auto found = far_.find(number);
  return found == far_.end() ? nullptr : &slot(found->second - 1);
}

void HeldBlocks::index_block(std::int64_t number, std::uint32_t slot) {
  if (number < kNearBlocks) {
    const auto at = static_cast<std::size_t>(number);
    if (at >= near_.size()) {
      // Grown in steps, so a file that grows block by block does not copy the index each time.
      near_.resize(std::min<std::size_t>(std::max(at + 1, near_.size() * 2),
                                         static_cast<std::size_t>(kNearBlocks)));
    }
    near_[at] = slot + 1;
  } else {
    far_[number] = slot + 1;
  }
}

void HeldBlocks::unindex(std::int64_t number) {
  if (number < kNearBlocks) {
    near_[static_cast<std::size_t>(number)] = 0;
  } else {
    far_.erase(number);
  }
}

void HeldBlocks::drop(Block& block) {
  if (cur_ == &block) {
    cur_ = &none_;
    cur_start_ = 0;
  }
  unindex(block.number);
  block.number = -1;
  block.valid = block.dirty_begin = block.dirty_end = 0;
  free_slots_.push_back(block.slot);
  --resident_;
}

void HeldBlocks::extend(Block& block, std::size_t upto) {
  if (upto <= block.valid) return;
  std::memset(block.data + block.valid, 0, upto - block.valid);
  block.valid = static_cast<std::uint32_t>(upto);
}

void HeldBlocks::put(Block& block, std::size_t offset, const unsigned char* data,
                     std::size_t n) {
  extend(block, offset);   // a write past the block's end leaves a gap of zeros before it
  std::memcpy(block.data + offset, data, n);
  const auto begin = static_cast<std::uint32_t>(offset);
  const auto end = static_cast<std::uint32_t>(offset + n);
  if (!block.dirty()) {
    block.dirty_begin = begin;
    block.dirty_end = end;
    dirty_numbers_.push_back(block.number);
  } else {
    block.dirty_begin = std::min(block.dirty_begin, begin);
    block.dirty_end = std::max(block.dirty_end, end);
  }
  block.valid = std::max(block.valid, end);
  c_.pos += static_cast<std::int64_t>(n);
  held_end_ = std::max(held_end_, c_.pos);
}

std::size_t HeldBlocks::make_room(std::size_t want) {
  const std::size_t limit_blocks = policy_.memory_limit / kBlockSize;
  if (resident_ + 1 > limit_blocks) {
    if (!write_back()) return 0;
    // Every block is clean now; the clock drops those not used since it last passed them.
    // The block in use is kept: the operation that needs room may go on in it.
    std::size_t passes = 0;
    while (resident_ > 0 && resident_ * 2 * kBlockSize >= policy_.memory_limit &&
           passes < 2 * std::size_t{used_slots_} + 1) {
      Block& block = slot(static_cast<std::uint32_t>(hand_));
      hand_ = (hand_ + 1) % used_slots_;
      ++passes;
      if (block.number < 0 || &block == cur_) continue;
      if (block.referenced) {
        block.referenced = false;
        continue;
      }
      drop(block);
    }
  }
  const std::size_t room = limit_blocks > resident_ ? limit_blocks - resident_ : 0;
  return std::max<std::size_t>(1, std::min(want, room));
}

namespace {

// Reads as much as possible up to n bytes at `at`; -1 (and the cursor failed) on a host failure.
long read_fully(StreamCursor& c, unsigned char* data, std::size_t n, std::int64_t at) {
  std::size_t got = 0;
  while (got < n) {
    ssize_t done = host().pread(c.fd, data + got, n - got, at + static_cast<std::int64_t>(got));
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) {
      c.fail(dos_error_from_errno(errno, DosError::read_fault));
      return -1;
    }
    if (done == 0) break;
    got += static_cast<std::size_t>(done);
  }
  return static_cast<long>(got);
}

}  // namespace

HeldBlocks::Block* HeldBlocks::load(std::int64_t number) {
  const std::int64_t start = number * kBlock;
  // A stream reading on from the blocks it just read (a copy, a scan) gets more of them per
  // read, up to kMaxReadAhead; a jump elsewhere (a store's record) reads its one block.
  read_ahead_ = number == next_sequential_ ? std::min(read_ahead_ * 2, kMaxReadAhead) : 1;
  std::size_t want = read_ahead_;
  const std::int64_t on_disk = (disk_size_ - start + kBlock - 1) / kBlock;
  want = std::min<std::size_t>(want, static_cast<std::size_t>(std::max<std::int64_t>(on_disk, 1)));
  std::size_t count = 1;
  while (count < want && find(number + static_cast<std::int64_t>(count)) == nullptr) ++count;
  count = make_room(count);
  if (count == 0) return nullptr;

  // Straight into the slots the blocks will take when those lie in a row in memory (the
  // usual case while a file is read for the first time); through the scratch buffer when
  // dropped slots, anywhere in memory, are taken again. Either way every slot the blocks
  // take is there before the read, so no allocation fails once the bytes are in.
  bool direct = true;
  unsigned char* target = nullptr;
  if (count > 1) {
    if (free_slots_.empty()) {
      if (fresh_in_row() == 0 && !add_slab()) return nullptr;
      count = std::min<std::size_t>(count, fresh_in_row());   // not across two slabs
    } else if (free_slots_.size() + fresh_in_slabs() < count && !add_slab()) {
      return nullptr;
    } else {
      direct = false;
      target = scratch(count * kBlockSize);
      if (target == nullptr) count = 1;   // no memory to gather in: the one block only
    }
  }
  Block* first = nullptr;
  if (count == 1) {
    first = allocate(number);
    if (first == nullptr) return nullptr;
    direct = true;
    target = first->data;
  } else if (direct) {
    target = slot(used_slots_).data;
  }
  const std::size_t span = count * kBlockSize;
  long got = read_fully(c_, target, span, start);
  if (got < 0) {
    if (count == 1) drop(*first);
    return nullptr;
  }
  disk_size_ = std::max(disk_size_, start + got);
  const auto bytes = static_cast<std::size_t>(got);
  if (count == 1) {
    first->valid = static_cast<std::uint32_t>(bytes);
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t from = i * kBlockSize;
      if (i > 0 && from >= bytes) break;   // past the end: no empty blocks kept
      // Cannot fail: the slots are there (in a row, or dropped ones), so no slab is added.
      Block& block = *allocate(number + static_cast<std::int64_t>(i));
      const std::size_t n = from < bytes ? std::min(kBlockSize, bytes - from) : 0;
      if (!direct) std::memcpy(block.data, target + from, n);
      block.valid = static_cast<std::uint32_t>(n);
      if (i == 0) first = &block;
    }
  }
  next_sequential_ = number + static_cast<std::int64_t>(std::max<std::size_t>(
                                  1, (bytes + kBlockSize - 1) / kBlockSize));
  return first;
}

std::size_t HeldBlocks::read_slow(unsigned char* out, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    const std::int64_t number = c_.pos / kBlock;
    const std::int64_t start = number * kBlock;
    const auto offset = static_cast<std::size_t>(c_.pos - start);
    const std::int64_t end = std::max(disk_size_, held_end_);
    Block* block = find(number);
    if (block == nullptr) {
      if (c_.pos >= end) {
        c_.at_eof = true;
        return done;
      }
      if (start >= disk_size_) {
        // Between the file's end on disk and a change beyond it: zeros, nothing to read.
        if (make_room(1) == 0) return done;
        block = allocate(number);
        if (block == nullptr) return done;
      } else {
        block = load(number);
        if (block == nullptr) return done;
      }
    }
    make_current(*block);
    if (offset >= block->valid) {
      if (c_.pos >= end) {
        c_.at_eof = true;
        return done;
      }
      extend(*block, static_cast<std::size_t>(std::min<std::int64_t>(kBlock, end - start)));
    }
    const std::size_t k = std::min<std::size_t>(n - done, block->valid - offset);
    std::memcpy(out + done, block->data + offset, k);
    done += k;
    c_.pos += static_cast<std::int64_t>(k);
  }
  return done;
}

bool HeldBlocks::write_slow(const unsigned char* data, std::size_t n) {
  while (n > 0) {
    const std::int64_t number = c_.pos / kBlock;
    const std::int64_t start = number * kBlock;
    const auto offset = static_cast<std::size_t>(c_.pos - start);
    const std::size_t k = std::min(n, kBlockSize - offset);
    Block* block = find(number);
    if (block == nullptr) {
      // The block's bytes on disk; a write that covers all of them needs no read.
      const std::int64_t on_disk = std::clamp<std::int64_t>(disk_size_ - start, 0, kBlock);
      if (on_disk == 0 || (offset == 0 && static_cast<std::int64_t>(k) >= on_disk)) {
        if (make_room(1) == 0) return false;
        block = allocate(number);
        if (block == nullptr) return false;
      } else {
        next_sequential_ = -1;   // a write's load is a jump: no read-ahead
        block = load(number);
        if (block == nullptr) return false;
      }
    }
    make_current(*block);
    put(*block, offset, data, k);
    data += k;
    n -= k;
  }
  return true;
}

bool HeldBlocks::write_run(const unsigned char* data, std::int64_t at, std::size_t n) {
  while (n > 0) {
    ssize_t done = host().pwrite(c_.fd, data, n, at);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      c_.fail(done < 0 ? dos_error_from_errno(errno, DosError::write_fault)
                       : DosError::write_fault);
      return false;
    }
    data += done;
    n -= static_cast<std::size_t>(done);
    at += done;
  }
  return true;
}

bool HeldBlocks::write_back() {
  if (dirty_numbers_.empty()) return true;
  if (policy_.before_write_back && !policy_.before_write_back()) {
    c_.fail(DosError::write_fault);
    return false;   // nothing written; the changes stay held
  }
  // In file order, so that a file growing through several blocks grows from front to back.
  std::sort(dirty_numbers_.begin(), dirty_numbers_.end());
  bool ok = true;
  std::size_t i = 0;
  while (i < dirty_numbers_.size()) {
    // A run: changed blocks in a row, one pwrite from the first change of the first to the
    // last change of the last. The bytes between are written as they are: every block but
    // the last one is full, so they are the file's own bytes.
    Block* first = find(dirty_numbers_[i]);
    const std::int64_t at = first->number * kBlock + first->dirty_begin;
    std::size_t j = i + 1;
    Block* last = first;
    bool in_row = true;   // the run's blocks lie one after another in memory
    while (j < dirty_numbers_.size() && dirty_numbers_[j] == last->number + 1 &&
           last->valid == kBlockSize) {
      Block* next = find(dirty_numbers_[j]);
      if (next->number * kBlock + next->dirty_end - at > static_cast<std::int64_t>(kMaxWriteRun)) {
        break;
      }
      in_row = in_row && next->data == last->data + kBlockSize;
      last = next;
      ++j;
    }
    const unsigned char* bytes = first->data + first->dirty_begin;
    unsigned char* run =
        j > i + 1 && !in_row
            ? scratch(static_cast<std::size_t>(last->number * kBlock + last->dirty_end - at))
            : nullptr;
    if (j > i + 1 && !in_row && run == nullptr) {
      // No memory to gather the run in: its blocks go out one pwrite each instead.
      j = i + 1;
      last = first;
    }
    const auto length = static_cast<std::size_t>(last->number * kBlock + last->dirty_end - at);
    if (run != nullptr && j > i + 1) {
      std::size_t filled = 0;
      for (std::size_t r = i; r < j; ++r) {
        Block* block = find(dirty_numbers_[r]);
        const std::size_t from = r == i ? block->dirty_begin : 0;
        const std::size_t to = r + 1 == j ? block->dirty_end : kBlockSize;
        std::memcpy(run + filled, block->data + from, to - from);
        filled += to - from;
      }
      bytes = run;
    }
    const bool written = write_run(bytes, at, length);
    disk_size_ = std::max(disk_size_, at + static_cast<std::int64_t>(length));
    for (std::size_t r = i; r < j; ++r) {
      Block* block = find(dirty_numbers_[r]);
      block->dirty_begin = block->dirty_end = 0;
      // What the file holds of a run whose write failed is not known: its blocks go, and a
      // later read sees whatever the file has.
      if (!written) drop(*block);
    }
    ok = ok && written;
    i = j;
  }
  dirty_numbers_.clear();
  return ok;
}

std::int64_t HeldBlocks::size() {
  struct stat st;
  if (host().fstat(c_.fd, &st) == 0) {
    disk_size_ = std::max<std::int64_t>(disk_size_, st.st_size);
    return std::max<std::int64_t>(st.st_size, held_end_);
  }
  c_.fail(dos_error_from_errno(errno, DosError::read_fault));
  return std::max(disk_size_, held_end_);
}

}  // namespace vx
