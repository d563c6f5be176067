/*
 * Emulates page mapping by copying, since the page frame is ordinary emulated memory. A handle's
 * pages live in handles_; map copies one into a frame window, and copy_out carries the window's
 * bytes back before the window is reused or unmapped. While a page is mapped, the window therefore
 * holds its current contents and the stored page may be stale.
 */
#include "platform/dos/expanded_memory.h"

#include <algorithm>

namespace vx::dos {

ExpandedMemory::ExpandedMemory(RealMemory& memory, std::uint16_t page_frame,
                               std::uint16_t total_pages)
    : memory_(memory), page_frame_(page_frame), total_pages_(total_pages) {}

std::uint16_t ExpandedMemory::free_pages() const {
  std::size_t used = 0;
  for (const auto& [h, bytes] : handles_) used += bytes.size() / kEmsPageSize;
  return static_cast<std::uint16_t>(total_pages_ - used);
}

std::uint8_t ExpandedMemory::allocate(std::uint16_t pages, std::uint16_t& handle) {
  if (pages == 0) return kEmsZeroPages;
  // With 64 pages in total and 10 free, a request for 70 fails here and one for 20 fails on the
  // next line.
  if (pages > total_pages_) return kEmsMoreThanTotal;
  if (pages > free_pages()) return kEmsMoreThanFree;
  // This limit also ensures that the search below, which skips 0 and live handles as the number
  // wraps, finds a free one.
  if (handles_.size() >= 254) return kEmsNoHandles;
  while (handles_.count(next_handle_) || next_handle_ == 0) ++next_handle_;
  handle = next_handle_++;
  handles_[handle].assign(static_cast<std::size_t>(pages) * kEmsPageSize, 0);
  return kEmsOk;
}

// Does nothing for an unmapped window.
void ExpandedMemory::copy_out(int physical) {
  const std::optional<Window>& w = windows_[physical];
  if (!w) return;
  auto it = handles_.find(w->handle);
  if (it == handles_.end()) return;
  std::uint8_t* page = it->second.data() + static_cast<std::size_t>(w->logical) * kEmsPageSize;
  memory_.read(linear(page_frame_, 0) + static_cast<std::uint32_t>(physical) * kEmsPageSize,
               std::span<std::uint8_t>(page, kEmsPageSize));
}

std::uint8_t ExpandedMemory::map(std::uint16_t handle, std::uint8_t physical,
                                 std::uint16_t logical) {
  // A countdown: 3 lets two calls pass, fails the third, then stays at 0 and is off.
  if (fail_map_after > 0 && --fail_map_after == 0) return kEmsInternal;
  auto it = handles_.find(handle);
  if (it == handles_.end()) return kEmsInvalidHandle;
  if (physical >= kEmsFramePages) return kEmsPhysicalRange;
  std::uint32_t window = linear(page_frame_, 0) + static_cast<std::uint32_t>(physical) * kEmsPageSize;
  // 0xFFFF means unmap, so it must be handled before the range check, which would refuse it.
  if (logical == 0xFFFF) {
    copy_out(physical);
    windows_[physical].reset();
    memory_.fill(window, kEmsPageSize, 0xFF);   // an unmapped window reads as open bus
    return kEmsOk;
  }
  // A handle with 4 pages accepts logical pages 0 to 3.
  if (static_cast<std::size_t>(logical) >= it->second.size() / kEmsPageSize) {
    return kEmsLogicalRange;
  }
  // Saves what the program wrote in this window before it is overwritten; remapping the same page
  // here thus keeps its data.
  copy_out(physical);
  // The same page may sit in another window; bring that copy home before reading the page.
  for (int p = 0; p < kEmsFramePages; ++p) {
    if (p != physical && windows_[p] && windows_[p]->handle == handle &&
        windows_[p]->logical == logical) {
      copy_out(p);
    }
  }
  const std::uint8_t* page = it->second.data() + static_cast<std::size_t>(logical) * kEmsPageSize;
  memory_.write(window, std::span<const std::uint8_t>(page, kEmsPageSize));
  windows_[physical] = Window{handle, logical};
  return kEmsOk;
}

std::uint8_t ExpandedMemory::deallocate(std::uint16_t handle) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return kEmsInvalidHandle;
  // The windows are dropped without copying back, as the pages are about to go. A mapping left
  // behind could match a later handle given the same number.
  for (auto& w : windows_) {
    if (w && w->handle == handle) w.reset();
  }
  handles_.erase(it);
  return kEmsOk;
}

}  // namespace vx::dos
