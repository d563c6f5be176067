#include "platform/held_blocks.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

#include "platform/errno_map.h"
#include "platform/host_calls.h"
#include "platform/vectored_io.h"

namespace vx {
namespace {

constexpr std::int64_t kBlock = static_cast<std::int64_t>(HeldBlocks::kBlockSize);

// Adds n bytes at `bytes` to the end of a transfer's buffer list: to its last buffer when they
// follow it in memory, else as a buffer of their own.
void append_piece(iovec* buffers, std::size_t& count, unsigned char* bytes, std::size_t n) {
  if (count > 0 &&
      static_cast<unsigned char*>(buffers[count - 1].iov_base) + buffers[count - 1].iov_len == bytes) {
    buffers[count - 1].iov_len += n;
  } else {
    buffers[count++] = iovec{bytes, n};
  }
}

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
  // The blocks after the one needed take only slots there are already (dropped ones, or
  // fresh ones in the last slab): a slab is added for the needed block alone, so reading
  // ahead never fails a stream for want of memory.
  const std::size_t slots = free_slots_.size() + fresh_in_slabs();
  if (slots < count) count = std::max<std::size_t>(1, slots);

  // Every block's slot is taken before the read, wherever it lies in memory, and the read
  // goes straight into them in one host call: one buffer per stretch of slots in a row (all
  // of them, usually, while a file is read for the first time).
  std::array<Block*, kMaxReadAhead> blocks;
  std::array<iovec, kMaxReadAhead> buffers;
  std::size_t pieces = 0;
  for (std::size_t i = 0; i < count; ++i) {
    blocks[i] = allocate(number + static_cast<std::int64_t>(i));
    if (blocks[i] == nullptr) return nullptr;   // only the first can fail: its slab
    append_piece(buffers.data(), pieces, blocks[i]->data, kBlockSize);
  }
  const long got = read_vectored(c_, buffers.data(), pieces, start);
  if (got < 0) {
    for (std::size_t i = 0; i < count; ++i) drop(*blocks[i]);
    return nullptr;
  }
  disk_size_ = std::max(disk_size_, start + got);
  const auto bytes = static_cast<std::size_t>(got);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t from = i * kBlockSize;
    if (i > 0 && from >= bytes) {
      drop(*blocks[i]);   // past the end: no empty blocks kept
      continue;
    }
    const std::size_t n = from < bytes ? std::min(kBlockSize, bytes - from) : 0;
    blocks[i]->valid = static_cast<std::uint32_t>(n);
  }
  next_sequential_ = number + static_cast<std::int64_t>(std::max<std::size_t>(
                                  1, (bytes + kBlockSize - 1) / kBlockSize));
  return blocks[0];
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
  std::array<Block*, kMaxRunBlocks> run;
  std::array<iovec, kMaxRunBlocks> buffers;
  while (i < dirty_numbers_.size()) {
    // A run: changed blocks in a row, one write from the first change of the first to the
    // last change of the last. The bytes between are written as they are: every block but
    // the last one is full, so they are the file's own bytes.
    run[0] = find(dirty_numbers_[i]);
    const std::int64_t at = run[0]->number * kBlock + run[0]->dirty_begin;
    std::size_t blocks = 1;
    while (i + blocks < dirty_numbers_.size() && blocks < kMaxRunBlocks &&
           dirty_numbers_[i + blocks] == run[blocks - 1]->number + 1 &&
           run[blocks - 1]->valid == kBlockSize) {
      Block* next = find(dirty_numbers_[i + blocks]);
      if (next->number * kBlock + next->dirty_end - at > static_cast<std::int64_t>(kMaxWriteRun)) {
        break;
      }
      run[blocks++] = next;
    }
    // Straight out of the blocks, one buffer per stretch of them that lies in a row in memory.
    std::size_t count = 0;
    std::size_t length = 0;
    for (std::size_t r = 0; r < blocks; ++r) {
      const std::size_t from = r == 0 ? run[r]->dirty_begin : 0;
      const std::size_t to = r + 1 == blocks ? run[r]->dirty_end : kBlockSize;
      append_piece(buffers.data(), count, run[r]->data + from, to - from);
      length += to - from;
    }
    const bool written = write_vectored(c_, buffers.data(), count, at);
    disk_size_ = std::max(disk_size_, at + static_cast<std::int64_t>(length));
    for (std::size_t r = 0; r < blocks; ++r) {
      Block* block = run[r];
      block->dirty_begin = block->dirty_end = 0;
      // What the file holds of a run whose write failed is not known: its blocks go, and a
      // later read sees whatever the file has.
      if (!written) drop(*block);
    }
    ok = ok && written;
    i += blocks;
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
