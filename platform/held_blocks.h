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

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/file_stream.h"
#include "platform/stream_cursor.h"

namespace vx {

class HeldBlocks {
 public:
  static constexpr std::size_t kBlockSize = 4096;
  // Blocks read in one pread at most when a stream reads on through a file.
  static constexpr std::size_t kMaxReadAhead = 16;
  // Bytes at most in one pwrite of a write-back; a longer run of changed blocks takes several.
  static constexpr std::size_t kMaxWriteRun = std::size_t{1} << 20;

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
      std::memcpy(out, cur_->data.get() + offset, n);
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
  // Bytes of file content in memory now.
  std::size_t held_bytes() const { return resident_ * kBlockSize; }

 private:
  struct Block {
    std::unique_ptr<unsigned char[]> data;   // kBlockSize bytes; null for a free slot
    std::int64_t number = -1;
    std::uint32_t slot = 0;                  // its index in blocks_
    std::uint32_t valid = 0;                 // data[0, valid) is the file's content
    std::uint32_t dirty_begin = 0;           // data[dirty_begin, dirty_end) is not yet written
    std::uint32_t dirty_end = 0;
    bool referenced = false;                 // used since the clock last passed it

    bool dirty() const { return dirty_end > dirty_begin; }
  };

  StreamCursor& c_;
  HeldChanges policy_;
  std::deque<Block> blocks_;                 // slots; a deque keeps Block references stable
  std::vector<std::uint32_t> free_slots_;
  std::vector<std::uint32_t> near_;          // block number -> slot + 1, 0 for none
  std::unordered_map<std::int64_t, std::uint32_t> far_;   // the same past near_'s range
  std::vector<std::int64_t> dirty_numbers_;  // blocks with changes, in no order
  std::size_t resident_ = 0;                 // blocks holding content
  std::size_t hand_ = 0;                     // the clock's position in blocks_
  std::int64_t disk_size_;                   // the file's length on disk, as far as known
  std::int64_t held_end_ = 0;                // the end of the furthest change ever made
  std::int64_t next_sequential_ = -1;        // the block after the last one read from disk
  std::size_t read_ahead_ = 1;
  std::vector<unsigned char> scratch_;       // read-ahead and write-back runs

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
  void index(std::int64_t number, std::uint32_t slot);
  void unindex(std::int64_t number);
  // A slot with a fresh zeroed buffer for block `number`, indexed.
  Block& allocate(std::int64_t number);
  void drop(Block& block);
  // Makes room for `want` more blocks under the memory limit: writes every change back and
  // drops blocks when needed. Returns how many may be loaded (at least 1), or 0 on a failure.
  std::size_t make_room(std::size_t want);
  // Reads block `number` (and, when reading on, the ones after it) from the file; the block,
  // or null on a host failure.
  Block* load(std::int64_t number);
  // Zero-fills the gap from a block's end up to `upto` (a block offset).
  static void extend(Block& block, std::size_t upto);
  // Writes n bytes at `at`; false (and the cursor failed) when the host refuses any of it.
  bool write_run(const unsigned char* data, std::int64_t at, std::size_t n);
};

}  // namespace vx
