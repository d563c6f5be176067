#pragma once
// Memory for a held stream's blocks (platform/held_blocks.h): one slab of 2 MiB that holds
// 512 blocks of 4 KiB, so that loading a file costs one allocation per 512 blocks instead of
// one per block. Internal to platform/.
//
// A slab is an anonymous mapping aligned to 2 MiB (through host(): mmap, munmap, madvise).
// Asked for huge pages, it advises the kernel to back it with a transparent huge page, so
// that the first touch costs one fault instead of 512; a refused advice only makes it slower.
// When the host refuses the mapping, the slab comes from the ordinary allocator instead (no
// huge pages then); only when that fails too is there no slab.
//
// A slab given back goes to a small process-wide cache (kCached slabs at most) and the next
// slab comes from there first, as the ordinary allocator keeps freed memory: a program that
// opens and closes held streams in turn pays the mapping and the first-touch faults (the
// kernel's zeroing) once, not at every open. The cache is guarded by a mutex.

#include <cstddef>

namespace vx {

class HeldSlab {
 public:
  static constexpr std::size_t kBytes = std::size_t{2} << 20;
  static constexpr std::size_t kCached = 8;

  HeldSlab() = default;
  ~HeldSlab();   // gives the memory back
  HeldSlab(HeldSlab&& other) noexcept;
  HeldSlab& operator=(HeldSlab&& other) noexcept;
  HeldSlab(const HeldSlab&) = delete;
  HeldSlab& operator=(const HeldSlab&) = delete;

  // A slab of kBytes, aligned to 4 KiB at least (to kBytes when mapped); an empty one
  // (bytes() null) when no memory could be had. Its content is undefined (zeros when mapped).
  static HeldSlab obtain(bool huge_pages);

  unsigned char* bytes() const { return bytes_; }
  // Whether the slab is a mapping of its own (rather than from the ordinary allocator).
  bool mapped() const { return mapping_ != nullptr; }

  // Gives every cached slab back to the host (munmap, or the ordinary allocator); for tests
  // that count mappings, and for a program that wants the memory back.
  static void release_cached();

 private:
  // Into the cache if it has room, else back to the host.
  void recycle();
  void release();

  unsigned char* bytes_ = nullptr;
  void* mapping_ = nullptr;          // what munmap gives back; null for the ordinary allocator
  std::size_t mapping_bytes_ = 0;
};

}  // namespace vx
