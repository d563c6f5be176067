#pragma once
// The held-changes backend of a FileStream (FileStream::hold_changes): the file in 4 KiB
// blocks, each read with the first access that needs it and then kept, and every change kept
// in its block until the stream writes all of them back at once. Internal to platform/; the
// contract callers see is the one in platform/file_stream.h.
//
// A block holds the bytes [start, start + valid) of its 4 KiB: the file's content with this
// stream's changes over it. A block that is not full ends where the file ended on disk when
// it was read (or starts past that end), so any byte of it past `valid` and before the end of
// the held content is a gap and reads as zero, as a hole in the file does.
//
// Blocks are found by block number in a vector (a map only for blocks past 4 GiB), and the
// block used last is remembered, so the small reads and writes of a store cost no lookup at
// all. When loading a block would pass the memory limit, every change is written back and a
// clock over the blocks drops the ones not used lately until less than half the limit is
// held.
//
// The blocks' memory comes in slabs of 512 blocks (platform/held_slab.h), each with the
// records of its 512 slots, so a load costs no allocation but one per 512 blocks, and a
// dropped block's slot is taken again before a new one. A read-ahead goes straight into the
// slots its blocks take and a write-back run straight out of its blocks, wherever they lie in
// memory: one buffer per block in one preadv or pwritev (platform/vectored_io.h), so no byte
// is copied on the way. The slabs stay until the stream closes. When no memory can be had
// for a slab, the load fails with insufficient_memory (the stream failed).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/file_stream.h"
#include "platform/held_slab.h"
#include "platform/stream_cursor.h"

namespace vx {

class HeldBlocks {
 public:
  static constexpr std::size_t kBlockSize = 4096;
  // Blocks read in one call at most when a stream reads on through a file.
  static constexpr std::size_t kMaxReadAhead = 16;
  // Bytes at most in one write of a write-back; a longer run of changed blocks takes several.
  static constexpr std::size_t kMaxWriteRun = std::size_t{1} << 20;
  // Blocks at most in one write: those of kMaxWriteRun bytes that start inside a block.
  static constexpr std::size_t kMaxRunBlocks = kMaxWriteRun / kBlockSize + 1;

  // Works on the stream's cursor (descriptor, position, errors), which outlives it. `disk_size`
  // is the file's length on disk when holding starts.
  HeldBlocks(StreamCursor& cursor, HeldChanges policy, std::int64_t disk_size);
  HeldBlocks(const HeldBlocks&) = delete;
  HeldBlocks& operator=(const HeldBlocks&) = delete;

  void set_policy(HeldChanges policy) { policy_ = std::move(policy); }

  // Up to n bytes at the position; fewer at the end (at_eof) or on a failure.
  std::size_t read(unsigned char* out, std::size_t n) {
    const std::int64_t offset = c_.pos - cur_start_;
    if (offset >= 0 && static_cast<std::uint64_t>(offset) + n <= cur_->valid) {
      std::memcpy(out, cur_->data + offset, n);
      c_.pos += static_cast<std::int64_t>(n);
      return n;
    }
    return read_slow(out, n);
  }
  // All n bytes at the position, or false on a failure.
  bool write(const unsigned char* data, std::size_t n) {
    const std::int64_t offset = c_.pos - cur_start_;
    if (offset >= 0 && offset <= static_cast<std::int64_t>(cur_->valid) &&
        static_cast<std::uint64_t>(offset) + n <= kBlockSize && cur_->dirty()) {
      put(*cur_, static_cast<std::size_t>(offset), data, n);
      return true;
    }
    return write_slow(data, n);
  }
  // Writes every change back (after the policy's before_write_back); false when the policy
  // refuses (nothing written) or the host fails (see FileStream::hold_changes).
  bool write_back();
  // The file's length: its length on disk or the end of the held changes, whichever is more.
  std::int64_t size();
  // Every block with changes not yet written back (FileStream::held_changes); returns the
  // length the file will have once they are, as far as known, without asking the host.
  template <typename Visit>
  std::int64_t for_each_change(Visit&& visit) {
    for (std::int64_t number : dirty_numbers_) {
      const Block& block = *find(number);
      visit(number * static_cast<std::int64_t>(kBlockSize), static_cast<const unsigned char*>(block.data),
            static_cast<std::size_t>(block.valid));
    }
    return std::max(disk_size_, held_end_);
  }
  // Bytes of file content in memory now.
  std::size_t held_bytes() const { return resident_ * kBlockSize; }

 private:
  struct Block {
    unsigned char* data = nullptr;           // kBlockSize bytes in a slab; null only in none_
    std::int64_t number = -1;                // -1 for a free slot
    std::uint32_t slot = 0;                  // its index among the slots
    std::uint32_t valid = 0;                 // data[0, valid) is the file's content
    std::uint32_t dirty_begin = 0;           // data[dirty_begin, dirty_end) is not yet written
    std::uint32_t dirty_end = 0;
    bool referenced = false;                 // used since the clock last passed it

    bool dirty() const { return dirty_end > dirty_begin; }
  };
  static constexpr std::uint32_t kSlotsPerSlab =
      static_cast<std::uint32_t>(HeldSlab::kBytes / kBlockSize);
  // A slab's memory and the records of its slots; the records never move, so Block
  // references stay valid while slabs are added.
  struct Slab {
    HeldSlab memory;
    std::unique_ptr<Block[]> blocks;
  };

  StreamCursor& c_;
  HeldChanges policy_;
  std::vector<Slab> slabs_;
  std::uint32_t used_slots_ = 0;             // slots [0, used_slots_) were ever handed out
  std::vector<std::uint32_t> free_slots_;    // handed out and dropped since; taken first
  std::vector<std::uint32_t> near_;          // block number -> slot + 1, 0 for none
  std::unordered_map<std::int64_t, std::uint32_t> far_;   // the same past near_'s range
  std::vector<std::int64_t> dirty_numbers_;  // blocks with changes, in no order
  std::size_t resident_ = 0;                 // blocks holding content
  std::size_t hand_ = 0;                     // the clock's position among the slots
  std::int64_t disk_size_;                   // the file's length on disk, as far as known
  std::int64_t held_end_ = 0;                // the end of the furthest change ever made
  std::int64_t next_sequential_ = -1;        // the block after the last one read from disk
  std::size_t read_ahead_ = 1;

  // The block used last; a dummy that holds nothing before the first access, so the fast
  // paths need no null test.
  Block none_;
  Block* cur_ = &none_;
  std::int64_t cur_start_ = 0;

  static constexpr std::int64_t kNearBlocks = std::int64_t{1} << 20;   // 4 GiB of file

  std::size_t read_slow(unsigned char* out, std::size_t n);
  bool write_slow(const unsigned char* data, std::size_t n);
  void put(Block& block, std::size_t offset, const unsigned char* data, std::size_t n);
  void make_current(Block& block);
  Block* find(std::int64_t number);
  void index_block(std::int64_t number, std::uint32_t slot);
  void unindex(std::int64_t number);
  Block& slot(std::uint32_t index) {
    return slabs_[index / kSlotsPerSlab].blocks[index % kSlotsPerSlab];
  }
  // Adds a slab; false (and the cursor failed with insufficient_memory) when there is no
  // memory for it.
  bool add_slab();
  // Whether to ask for huge pages on a slab whose first slot is `first_slot`.
  bool huge_pages_pay(std::int64_t first_slot) const;
  // Slots never handed out, all in the last slab.
  std::uint32_t fresh_in_slabs() const;
  // A slot (a dropped one first) for block `number`, indexed; its bytes are not zeroed.
  // Null (and the cursor failed) when no memory can be had.
  Block* allocate(std::int64_t number);
  void drop(Block& block);
  // Makes room for `want` more blocks under the memory limit: writes every change back and
  // drops blocks when needed. Returns how many may be loaded (at least 1), or 0 on a failure.
  std::size_t make_room(std::size_t want);
  // Reads block `number` (and, when reading on, the ones after it) from the file; the block,
  // or null on a host failure.
  Block* load(std::int64_t number);
  // Zero-fills the gap from a block's end up to `upto` (a block offset).
  static void extend(Block& block, std::size_t upto);
};

}  // namespace vx
