/*
 * Reserves one swap medium and moves the caller's memory to and from it as a sequential stream.
 * prepare_swap drops any earlier medium, plans the memory and records the first medium that can be
 * reserved; plan and medium live in two function-local statics that later steps share. The calls
 * then follow one order: put for each range, finish_writing, start_reading, get for the same
 * ranges in the same sequence, release. No range is labelled by the medium itself, so a get that
 * differs in order or length from its put would bring back the wrong bytes.
 */
#include "checker/runner/swap_medium.h"

#include <algorithm>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_handles.h"
#include "platform/dos/dos_machine.h"
#include "platform/dos/interrupt_vectors.h"
#include "platform/file_ops.h"

namespace vx::runner {

namespace {

constexpr std::uint32_t kFilePiece = 2048 * 16;        // 32 KiB
constexpr std::uint32_t kFileLastPieceMax = 2303 * 16;  // up to 36 KiB in one go

// The expanded memory driver is recognised by its device name at offset 10 of the segment its
// interrupt vector points to. The null test at the end lets reserve_ems dereference m.ems().
bool ems_present(dos::DosMachine& m) {
  dos::FarPtr v = dos::get_vector(m.memory(), dos::kVectorExpandedMemory);
  static constexpr char kName[] = "EMMXXXX0";
  for (int i = 0; i < 8; ++i) {
    if (m.memory().byte(dos::linear(v.segment, static_cast<std::uint16_t>(10 + i))) != kName[i]) {
      return false;
    }
  }
  return m.ems() != nullptr;
}

bool reserve_ems(const SwapPlan& plan, SwapMedium& medium) {
  dos::DosMachine& m = dos::machine();
  if (!ems_present(m)) return false;
  dos::ExpandedMemory& ems = *m.ems();
  if (ems.status() != 0 || ems.version() < 0x30) return false;
  std::uint16_t handle = 0;
  // At least one page is requested even when the plan totals 0 paragraphs; 964 paragraphs also
  // need one page, 1025 need two.
  if (ems.allocate(std::max<std::uint16_t>(plan.ems_pages(), 1), handle) != dos::kEmsOk) return false;
  medium.kind = MEDIUM_EMS;
  medium.ems_handle = handle;
  return true;
}

bool reserve_xms(const SwapPlan& plan, SwapMedium& medium) {
  dos::DosMachine& m = dos::machine();
  if (m.xms_installed_check() != 0x80 || !m.xms()) return false;
  std::uint16_t handle = 0;
  if (m.xms()->allocate(plan.xms_kb(), handle) != dos::kXmsOk) return false;
  medium.kind = MEDIUM_XMS;
  medium.xms_handle = handle;
  return true;
}

// Creates the swap file and leaves it open for writing at offset 0. The medium is filled in at the
// very end, so a failure leaves it at kind 0 and give_up has to remove the file itself.
bool reserve_file(std::uint16_t methods, std::string_view swap_file, const SwapPlan& plan,
                  SwapMedium& medium) {
  std::uint8_t attributes = (methods & SWAP_FILE_HIDDEN) ? attr::hidden : 0;
  std::string name;
  std::uint16_t handle = 0;
  if (methods & SWAP_UNIQUE_NAME) {
    if (dos::dos_create_unique(swap_file, attributes, name, handle) != DosError::ok) return false;
  } else {
    name = std::string(swap_file);
    if (dos::dos_create(name, attributes, handle) != DosError::ok) return false;
  }
  auto give_up = [&] {
    (void)dos::dos_close(handle);
    (void)delete_file(name);
    return false;
  };
  if (name.size() > 80) return give_up();   // the resident part keeps at most 80 characters
  bool remote = false;
  (void)dos::dos_is_remote(handle, remote);
  bool extend = !(methods & SWAP_NO_PREALLOC) && !((methods & SWAP_NO_PREALLOC_NET) && remote);
  // The test for a size above 0 matters because file_bytes() - 1 would otherwise wrap to the
  // largest 32-bit offset.
  if (extend && plan.file_bytes() > 0) {
    // The whole size now, so that a disk without room fails here, before any memory is
    // given up.
    std::uint32_t position = 0;
    std::size_t done = 0;
    const std::uint8_t byte[1] = {0};
    // Writing one byte at the last offset extends the file to its full length: 964 paragraphs are
    // 15424 bytes, so the byte goes to 15423. The second seek is needed because file_transfer
    // writes from wherever the handle stands.
    if (dos::dos_seek(handle, plan.file_bytes() - 1, dos::SeekFrom::start, position) != DosError::ok ||
        dos::dos_write(handle, byte, done) != DosError::ok || done != 1 ||
        dos::dos_seek(handle, 0, dos::SeekFrom::start, position) != DosError::ok) {
      return give_up();
    }
  }
  medium.kind = MEDIUM_FILE;
  medium.file_name = name;
  medium.file_handle = handle;
  medium.file_open = true;
  return true;
}

}  // namespace

SwapMedium& recorded_medium() {
  static SwapMedium medium;
  return medium;
}

SwapPlan& recorded_plan() {
  static SwapPlan plan;
  return plan;
}

// Copies through the first page of the page frame, one logical page at a time. On failure
// position_ stays after the last complete piece.
bool SwapMedium::ems_transfer(std::uint32_t address, std::uint32_t bytes, bool to_medium) {
  dos::DosMachine& m = dos::machine();
  dos::ExpandedMemory& ems = *m.ems();
  dos::RealMemory& mem = m.memory();
  std::uint32_t window = dos::linear(ems.page_frame(), 0);
  std::vector<std::uint8_t> piece;
  while (bytes > 0) {
    int page = static_cast<int>(position_ / dos::kEmsPageSize);
    std::uint32_t in_page = position_ % dos::kEmsPageSize;
    // A piece ends at the page boundary: at position 16000 with 1000 bytes to go, 384 bytes go to
    // page 0 and the remaining 616 to the start of page 1.
    std::uint32_t n = std::min(bytes, dos::kEmsPageSize - in_page);
    // Small consecutive transfers often stay within one page, so the mapping is remembered; -1
    // matches no page and forces a new map call.
    if (page != mapped_page_) {
      if (ems.map(ems_handle, 0, static_cast<std::uint16_t>(page)) != dos::kEmsOk) return false;
      mapped_page_ = page;
    }
    piece.resize(n);
    if (to_medium) {
      if (!mem.read(address, piece) || !mem.write(window + in_page, piece)) return false;
    } else {
      if (!mem.read(window + in_page, piece) || !mem.write(address, piece)) return false;
    }
    address += n;
    bytes -= n;
    position_ += n;
  }
  return true;
}

bool SwapMedium::file_transfer(std::uint32_t address, std::uint32_t bytes, bool to_medium) {
  dos::RealMemory& mem = dos::machine().memory();
  std::vector<std::uint8_t> piece;
  while (bytes > 0) {
    // A remainder of up to 36848 bytes goes in one piece, which avoids a tiny last one: 69000
    // bytes are moved as 32768 and 36232.
    std::uint32_t n = bytes > kFileLastPieceMax ? kFilePiece : bytes;
    piece.resize(n);
    std::size_t done = 0;
    if (to_medium) {
      if (!mem.read(address, piece)) return false;
      // DOS reports a full disk as a successful write with a smaller count, so the count is
      // compared too.
      if (dos::dos_write(file_handle, piece, done) != DosError::ok || done != n) return false;
    } else {
      if (dos::dos_read(file_handle, piece, done) != DosError::ok || done != n) return false;
      if (!mem.write(address, piece)) return false;
    }
    address += n;
    bytes -= n;
    position_ += n;
  }
  return true;
}

bool SwapMedium::put(std::uint32_t address, std::uint32_t bytes) {
  switch (kind) {
    case MEDIUM_EMS: return ems_transfer(address, bytes, true);
    case MEDIUM_XMS: {
      // In an extended memory move, handle 0 means conventional memory and its offset is a
      // segment:offset pair. Address 0x12345 becomes 0x1234:0x0005, packed as 0x12340005.
      std::uint32_t far = (static_cast<std::uint32_t>(address >> 4) << 16) | (address & 0xF);
      if (dos::machine().xms()->move({bytes, 0, far, xms_handle, position_}) != dos::kXmsOk) return false;
      position_ += bytes;
      return true;
    }
    case MEDIUM_FILE: return file_open && file_transfer(address, bytes, true);
    default: return false;
  }
}

bool SwapMedium::get(std::uint32_t address, std::uint32_t bytes) {
  switch (kind) {
    case MEDIUM_EMS: return ems_transfer(address, bytes, false);
    case MEDIUM_XMS: {
      std::uint32_t far = (static_cast<std::uint32_t>(address >> 4) << 16) | (address & 0xF);
      // The same move as in put with source and destination exchanged.
      if (dos::machine().xms()->move({bytes, xms_handle, position_, 0, far}) != dos::kXmsOk) return false;
      position_ += bytes;
      return true;
    }
    case MEDIUM_FILE: return file_open && file_transfer(address, bytes, false);
    default: return false;
  }
}

bool SwapMedium::finish_writing() {
  if (kind == MEDIUM_EMS && mapped_page_ >= 0) {
    (void)dos::machine().ems()->map(ems_handle, 0, 0xFFFF);
    mapped_page_ = -1;
  }
  if (kind == MEDIUM_FILE && file_open) {
    // Cleared before the close, so that release does not close the handle a second time when this
    // close fails.
    file_open = false;
    if (dos::dos_close(file_handle) != DosError::ok) return false;
  }
  return true;
}

// Rewinds position_ for expanded and extended memory. The swap file was closed by finish_writing,
// and opening it again puts the new handle at offset 0.
bool SwapMedium::start_reading() {
  position_ = 0;
  mapped_page_ = -1;
  if (kind != MEDIUM_FILE) return true;
  if (dos::dos_open(file_name, dos::OpenAccess::read, file_handle) != DosError::ok) return false;
  file_open = true;
  return true;
}

// Resetting the whole object to kind 0 at the end is what makes a second call do nothing. The file
// is closed before it is deleted, and it is deleted even if it was already closed.
void SwapMedium::release() {
  dos::DosMachine& m = dos::machine();
  if (kind == MEDIUM_EMS && m.ems()) {
    if (mapped_page_ >= 0) (void)m.ems()->map(ems_handle, 0, 0xFFFF);
    (void)m.ems()->deallocate(ems_handle);
  } else if (kind == MEDIUM_XMS && m.xms()) {
    (void)m.xms()->free(xms_handle);
  } else if (kind == MEDIUM_FILE) {
    if (file_open) (void)dos::dos_close(file_handle);
    (void)delete_file(file_name);
  }
  *this = SwapMedium{};
}

int prepare_swap(std::uint16_t methods, std::string_view swap_file) {
  SwapMedium& medium = recorded_medium();
  // Must come before anything is reserved: the reserve functions overwrite the recorded handles,
  // and a medium left from an earlier run could then no longer be freed.
  medium.release();
  SwapPlan& plan = recorded_plan();
  if (!plan_swap(methods, plan)) return -2;
  const bool xms_first = (methods & SWAP_XMS_FIRST) != 0;
  for (int step = 0; step < 3; ++step) {
    // Without SWAP_XMS_FIRST, step 0 gives (true != false), expanded memory, and step 1 extended
    // memory; with it, step 0 gives (true != true), extended memory, and step 1 expanded memory.
    // Step 2 is the file either way.
    int try_kind = step == 2 ? MEDIUM_FILE : ((step == 0) != xms_first ? MEDIUM_EMS : MEDIUM_XMS);
    bool ok = false;
    if (try_kind == MEDIUM_EMS && (methods & SWAP_EMS)) ok = reserve_ems(plan, medium);
    if (try_kind == MEDIUM_XMS && (methods & SWAP_XMS)) ok = reserve_xms(plan, medium);
    if (try_kind == MEDIUM_FILE && (methods & SWAP_FILE)) ok = reserve_file(methods, swap_file, plan, medium);
    if (ok) return try_kind;
  }
  return -1;
}

}  // namespace vx::runner
