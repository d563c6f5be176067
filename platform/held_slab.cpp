#include "platform/held_slab.h"

#include <sys/mman.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <new>
#include <utility>

#include "platform/host_calls.h"

namespace vx {
namespace {

constexpr std::size_t kPage = 4096;

std::mutex g_cache_lock;

// Fixed room, so that giving a slab back never allocates.
struct SlabCache {
  std::array<HeldSlab, HeldSlab::kCached> slabs;
  std::size_t count = 0;
};

SlabCache& cache() {
  static auto* slabs = new SlabCache();   // never destroyed: no order to keep at exit
  return *slabs;
}

}  // namespace

HeldSlab::~HeldSlab() { recycle(); }

void HeldSlab::recycle() {
  if (bytes_ == nullptr) return;
  {
    std::lock_guard<std::mutex> hold(g_cache_lock);
    SlabCache& c = cache();
    if (c.count < kCached) {
      c.slabs[c.count++] = std::move(*this);   // the cache's empty slot has nothing to recycle
      return;
    }
  }
  release();
}

void HeldSlab::release_cached() {
  std::array<HeldSlab, kCached> slabs;
  {
    std::lock_guard<std::mutex> hold(g_cache_lock);
    SlabCache& c = cache();
    for (std::size_t i = 0; i < c.count; ++i) slabs[i] = std::move(c.slabs[i]);
    c.count = 0;
  }
  for (HeldSlab& slab : slabs) slab.release();
}

HeldSlab::HeldSlab(HeldSlab&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)),
      mapping_(std::exchange(other.mapping_, nullptr)),
      mapping_bytes_(std::exchange(other.mapping_bytes_, 0)) {}

HeldSlab& HeldSlab::operator=(HeldSlab&& other) noexcept {
  if (this != &other) {
    recycle();
    bytes_ = std::exchange(other.bytes_, nullptr);
    mapping_ = std::exchange(other.mapping_, nullptr);
    mapping_bytes_ = std::exchange(other.mapping_bytes_, 0);
  }
  return *this;
}

void HeldSlab::release() {
  if (mapping_ != nullptr) {
    // A failed munmap leaves the range mapped: nothing else can be done with it.
    (void)host().munmap(mapping_, mapping_bytes_);
  } else if (bytes_ != nullptr) {
    ::operator delete(bytes_, std::align_val_t{kPage});
  }
  bytes_ = nullptr;
  mapping_ = nullptr;
  mapping_bytes_ = 0;
}

HeldSlab HeldSlab::obtain(bool huge_pages) {
  HeldSlab slab;
  {
    std::lock_guard<std::mutex> hold(g_cache_lock);
    SlabCache& c = cache();
    if (c.count > 0) {
      slab = std::move(c.slabs[--c.count]);
      return slab;
    }
  }
  // Twice the size, then the parts before and after an aligned slab cut off: a huge page
  // backs only a range aligned to its size.
  const std::size_t span = 2 * kBytes;
  void* mapping = host().mmap(nullptr, span, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping != MAP_FAILED) {
    const auto base = reinterpret_cast<std::uintptr_t>(mapping);
    const std::uintptr_t aligned = (base + kBytes - 1) & ~static_cast<std::uintptr_t>(kBytes - 1);
    const std::size_t head = aligned - base;
    const std::size_t tail = span - head - kBytes;
    slab.mapping_ = mapping;
    slab.mapping_bytes_ = span;
    // Trimmed only when both cuts succeed; otherwise the whole span stays the mapping.
    const bool head_cut = head == 0 || host().munmap(mapping, head) == 0;
    if (head_cut) {
      slab.mapping_ = reinterpret_cast<void*>(aligned);
      slab.mapping_bytes_ = span - head;
      if (tail == 0 || host().munmap(reinterpret_cast<void*>(aligned + kBytes), tail) == 0) {
        slab.mapping_bytes_ = kBytes;
      }
    }
    slab.bytes_ = reinterpret_cast<unsigned char*>(aligned);
#ifdef MADV_HUGEPAGE
    if (huge_pages) (void)host().madvise(slab.bytes_, kBytes, MADV_HUGEPAGE);
#else
    (void)huge_pages;
#endif
    return slab;
  }
  slab.bytes_ = static_cast<unsigned char*>(
      ::operator new(kBytes, std::align_val_t{kPage}, std::nothrow));
  return slab;
}

}  // namespace vx
