/*
 * Keeps one growing block of memory behind the append calls: append goes through grow, which calls
 * reserve only when the capacity is too small. The block starts as a mapping; once a refusal has
 * put it on the heap, it stays there until release. The flag mapped_ therefore decides how the
 * block is lengthened and how it is freed.
 */
#include "platform/growing_buffer.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/host_calls.h"

namespace vx {

GrowingBuffer::~GrowingBuffer() { release(); }

GrowingBuffer::GrowingBuffer(GrowingBuffer&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      ready_(std::exchange(other.ready_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

GrowingBuffer& GrowingBuffer::operator=(GrowingBuffer&& other) noexcept {
  // Without this test a self-move would free the very bytes it is meant to keep.
  if (this != &other) {
    release();
    bytes_ = std::exchange(other.bytes_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    ready_ = std::exchange(other.ready_, 0);
    mapped_ = std::exchange(other.mapped_, false);
  }
  return *this;
}

void GrowingBuffer::release() {
  if (mapped_)
    (void)host().munmap(bytes_, capacity_);
  else
    std::free(bytes_);
  bytes_ = nullptr;
  size_ = capacity_ = ready_ = 0;
  mapped_ = false;
}

// Doubles from the present capacity, so 300 KiB asked of an empty buffer gives 512 KiB. Members
// change only after a call has succeeded, so a failure leaves the old block usable.
bool GrowingBuffer::reserve(std::size_t needed) {
  std::size_t capacity = capacity_ == 0 ? kStep : capacity_;
  while (capacity < needed) {
    if (capacity > static_cast<std::size_t>(-1) / 2) return false;
    capacity *= 2;
  }
  if (bytes_ == nullptr || mapped_) {
    void* moved = bytes_ == nullptr
                      ? host().mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                      : host().mremap(bytes_, capacity_, capacity, MREMAP_MAYMOVE);
    if (moved != MAP_FAILED) {
      bytes_ = static_cast<unsigned char*>(moved);
      capacity_ = capacity;
      mapped_ = true;
      return true;
    }
  }
  // The host refused the mapping: heap memory, copied once out of a mapping.
  auto* heap = static_cast<unsigned char*>(mapped_ ? std::malloc(capacity)
                                                   : std::realloc(bytes_, capacity));
  if (heap == nullptr) return false;
  if (mapped_) {
    std::memcpy(heap, bytes_, size_);
    (void)host().munmap(bytes_, capacity_);
    mapped_ = false;
  }
  bytes_ = heap;
  capacity_ = capacity;
  return true;
}

unsigned char* GrowingBuffer::grow(std::size_t n) {
  if (n > static_cast<std::size_t>(-1) - size_) return nullptr;
  const std::size_t needed = size_ + n;
  if (needed > capacity_ && !reserve(needed)) return nullptr;
#ifdef MADV_POPULATE_WRITE
  // ready_ stays a multiple of kStep or equals the capacity, so the address given to madvise is
  // page-aligned. It survives clear(), so reused memory is not faulted in again.
  if (mapped_ && needed > ready_) {
    // Fault in up to the next step at once; a refusal only costs the faults one by one.
    std::size_t upto = (needed + kStep - 1) / kStep * kStep;
    if (upto > capacity_) upto = capacity_;
    (void)host().madvise(bytes_ + ready_, upto - ready_, MADV_POPULATE_WRITE);
    ready_ = upto;
  }
#endif
  unsigned char* first = bytes_ + size_;
  size_ = needed;
  return first;
}

// The source must not lie inside this buffer, since grow may move the block before the copy.
bool GrowingBuffer::append(const void* bytes, std::size_t n) {
  unsigned char* to = grow(n);
  if (to == nullptr) return false;
  if (n > 0) std::memcpy(to, bytes, n);
  return true;
}

}  // namespace vx
