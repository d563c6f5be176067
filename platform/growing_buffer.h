#pragma once
// A byte buffer that only grows at its end, for the journal's gathered entries: megabytes of
// bytes appended a few at a time and then written out in one call.
//
// Unlike std::vector it never copies its bytes to grow and never zeroes what it adds: it is an
// anonymous mapping (256 KiB, doubled as needed) that the kernel lengthens in place or moves by
// its page tables (mremap), and the part about to be used is faulted in ahead in 256 KiB steps
// (one call, not a trap per page). A host that refuses the mapping gets ordinary heap memory
// instead (slower, same contract).
//
// Contract: data()[0, size()) are the bytes appended or written since the last clear(); grow(n)
// adds n bytes of unspecified content at the end and returns the first of them, or nullptr
// (the buffer unchanged) when no memory can be had. Pointers into the buffer are valid until
// the next grow. clear() keeps the memory for the next use; the destructor gives it back.
#include <cstddef>

namespace vx {

class GrowingBuffer {
 public:
  GrowingBuffer() = default;
  ~GrowingBuffer();
  GrowingBuffer(GrowingBuffer&& other) noexcept;
  GrowingBuffer& operator=(GrowingBuffer&& other) noexcept;
  GrowingBuffer(const GrowingBuffer&) = delete;
  GrowingBuffer& operator=(const GrowingBuffer&) = delete;

  unsigned char* data() { return bytes_; }
  const unsigned char* data() const { return bytes_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::size_t capacity() const { return capacity_; }

  [[nodiscard]] unsigned char* grow(std::size_t n);
  // grow(n) and a copy of n bytes into the new part; false as grow.
  [[nodiscard]] bool append(const void* bytes, std::size_t n);
  // Drops the bytes from `n` on (n <= size()).
  void shrink(std::size_t n) { if (n < size_) size_ = n; }
  void clear() { size_ = 0; }

  static constexpr std::size_t kStep = std::size_t{256} << 10;

 private:
  bool reserve(std::size_t needed);
  void release();

  unsigned char* bytes_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t ready_ = 0;    // [0, ready_) has been faulted in
  bool mapped_ = false;      // bytes_ is a mapping of capacity_ bytes (else heap, or none)
};

}  // namespace vx
