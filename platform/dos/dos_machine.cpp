/*
 * Builds and owns the process-wide emulated DOS machine. The constructor sets the vectors, formats
 * the memory chain, then allocates the drivers, environment, program block and heap blocks in
 * turn, writing their contents into emulated memory. The handle table and its count are afterwards
 * read back from the PSP in that memory, not from C++ fields. machine() builds the instance on
 * first use and reset_machine swaps it for another.
 */
#include "platform/dos/dos_machine.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/child_timeout.h"
#include "platform/dos/interrupt_vectors.h"
#include "platform/host_calls.h"


namespace vx::dos {

namespace {

// A whole decimal number of KiB; anything else counts as unset.
std::optional<std::uint32_t> number_variable(const char* name) {
  const char* text = host().getenv(name);
  if (!text || !*text) return std::nullopt;
  std::string_view v(text);
  std::uint32_t value = 0;
  // The whole text must be digits: "640" gives 640, while "640K", "+640", " 640" or a value above
  // 4294967295 gives nullopt. "0" does count as set, so the driver is installed with no memory to
  // give.
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
  if (ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
  return value;
}

constexpr std::uint16_t kEmsDriverParagraphs = 2;
constexpr std::uint32_t kEnvironmentMax = 32768;   // DOS's largest environment block

// A function-local static is constructed on the first call, so code running during static
// initialisation can use it too.
std::unique_ptr<DosMachine>& instance() {
  static std::unique_ptr<DosMachine> m;
  return m;
}

}  // namespace

MachineSettings MachineSettings::from_environment() {
  MachineSettings s;
  s.ems_kb = number_variable("VEXTREL_EMS_KB");
  s.xms_kb = number_variable("VEXTREL_XMS_KB");
  s.child_time_limit_ms = child_timeout_from_environment() * 1000;
  return s;
}

// arena_ is built on *memory_, so memory_ must stay declared before it in the class.
DosMachine::DosMachine(const MachineSettings& settings)
    : settings_(settings),
      memory_(std::make_unique<RealMemory>()),
      arena_(*memory_, kFirstMcb, kConventionalEnd) {
  build_layout();
}

// The order matters: the chain must be formatted before anything is allocated, and the environment
// segment must be known before the PSP that records it is written.
void DosMachine::build_layout() {
  // Every vector starts at an IRET in DOS's code, as after boot.
  for (int v = 0; v < 256; ++v) {
    // Each vector gets its own address: 21h points to 0070:0121.
    set_vector(*memory_, static_cast<std::uint8_t>(v),
               FarPtr{static_cast<std::uint16_t>(0x0100 + v), kDosSegment});
  }
  arena_.format();
  install_memory_drivers();
  const std::uint16_t environment = make_environment_block();
  make_checker_block(environment);
  make_heap_blocks();
}

void DosMachine::install_memory_drivers() {
  RealMemory& m = *memory_;
  if (settings_.ems_kb) {
    std::uint16_t segment = 0;
    std::uint16_t largest = 0;
    (void)arena_.allocate(kEmsDriverParagraphs, kOwnerDos, segment, largest);
    static constexpr char kName[] = "EMMXXXX0";
    // The name fills offsets 10 to 17 of the 32-byte block, and the vector below points at 0x12,
    // the byte just after it.
    for (int i = 0; i < 8; ++i) m.set_byte(linear(segment, 10 + i), kName[i]);
    set_vector(m, kVectorExpandedMemory, FarPtr{0x0012, segment});
    // A page is 16 KiB and a remainder is dropped: 1000 KiB gives 62 pages. The cap is applied
    // before the value is narrowed to 16 bits.
    std::uint32_t pages = std::min<std::uint32_t>(*settings_.ems_kb / 16, 0x7FFF);
    ems_ = std::make_unique<ExpandedMemory>(m, kEmsPageFrame, static_cast<std::uint16_t>(pages));
  } else {
    set_vector(m, kVectorExpandedMemory, FarPtr{0xFF53, kBiosSegment});
  }
  if (settings_.xms_kb) {
    // Capped before narrowing: a setting of 70000 KiB gives 65535, not the low 16 bits.
    xms_ = std::make_unique<ExtendedMemory>(m, std::min<std::uint32_t>(*settings_.xms_kb, 0xFFFF));
  }
}

std::uint16_t DosMachine::make_environment_block() {
  // The host environment's strings, a second NUL, a count word of 1 and the program's name,
  // as DOS 3 and later lay it out.
  std::vector<std::string> strings;
  if (settings_.environment) {
    strings = *settings_.environment;
  } else {
    for (char** e = host().environment(); e && *e; ++e) strings.emplace_back(*e);
  }
  std::string block;
  for (const std::string& e : strings) {
    // Room is kept for this string's NUL and for the trailer, which takes 18 of the 64 bytes. The
    // first string that doesn't fit ends the copy, so later ones are dropped even if shorter.
    if (block.size() + e.size() + 1 + 64 > kEnvironmentMax) break;
    block += e;
    block.push_back('\0');
  }
  block.push_back('\0');
  // The length is given because the literal holds a NUL, at which a plain append would stop.
  block.append("\x01\x00", 2);
  block.append("C:\\VEXTREL.EXE");
  block.push_back('\0');
  // Rounded up to whole paragraphs: 100 bytes take 7.
  std::uint16_t env_paragraphs = static_cast<std::uint16_t>((block.size() + 15) / 16);
  std::uint16_t env_segment = 0;
  std::uint16_t largest = 0;
  (void)arena_.allocate(env_paragraphs, kOwnerDos, env_segment, largest);
  memory_->write(linear(env_segment, 0),
                 std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(block.data()),
                                               block.size()));
  return env_segment;
}

void DosMachine::make_checker_block(std::uint16_t env_segment) {
  RealMemory& m = *memory_;
  std::uint16_t largest = 0;
  (void)arena_.allocate(settings_.checker_paragraphs, kOwnerDos, psp_, largest);
  // A block's segment is known only after its allocation, so this block and the environment start
  // out owned by DOS and pass to the checker here.
  arena_.set_owner(psp_, psp_);
  arena_.set_owner(env_segment, psp_);
  arena_.set_name(psp_, "VEXTREL");

  // The program segment prefix.
  std::uint32_t p = linear(psp_, 0);
  m.fill(p, 256, 0);
  m.set_byte(p + 0, 0xCD);   // INT 20h
  m.set_byte(p + 1, 0x20);
  // The first segment past the block: a PSP at 0x1000 with 0x1800 paragraphs gives 0x2800.
  m.set_word(p + kPspTopOfMemory, static_cast<std::uint16_t>(psp_ + settings_.checker_paragraphs));
  // The program is its own parent, so a walk up the parent chain ends here.
  m.set_word(p + kPspParent, psp_);
  for (int h = 0; h < kHandleTableSize; ++h) {
    // Handles 0 to 4 start out naming system file entries 0 to 4; the other 15 are closed.
    m.set_byte(p + kPspHandleTable + h, h < 5 ? static_cast<std::uint8_t>(h) : SystemFiles::kUnused);
  }
  m.set_word(p + kPspEnvironment, env_segment);
  m.set_word(p + kPspHandleCount, kHandleTableSize);
  // The pointer leads back into this PSP. handle_table() follows it, so it must be set before any
  // handle is used.
  m.set_far_ptr(p + kPspHandlePointer, FarPtr{kPspHandleTable, psp_});
  m.set_byte(p + 0x50, 0xCD);   // INT 21h; RETF
  m.set_byte(p + 0x51, 0x21);
  m.set_byte(p + 0x52, 0xCB);
  m.set_byte(p + kPspCommandTail, 0);
  // An empty command tail: length 0, then the carriage return that ends it.
  m.set_byte(p + kPspCommandTail + 1, 0x0D);
  // The program image after the PSP: a recognisable pattern instead of zeros, so that a
  // restore that puts back the wrong bytes shows.
  for (std::uint32_t i = 256; i < static_cast<std::uint32_t>(settings_.checker_paragraphs) * 16; ++i) {
    m.set_byte(p + i, static_cast<std::uint8_t>((i * 7 + 3) & 0xFF));
  }
  // The checker's own divide-error handler lies in its code.
  set_vector(m, kVectorDivideError, FarPtr{0x0400, static_cast<std::uint16_t>(psp_ + 0x10)});
}

void DosMachine::make_heap_blocks() {
  std::uint16_t largest = 0;
  for (std::uint16_t size : settings_.heap_paragraphs) {
    std::uint16_t heap = 0;
    (void)arena_.allocate(size, psp_, heap, largest);
    // The segment is mixed in so that blocks can start differently: at segment 0x2345 the bytes
    // begin 0x45, 0x52.
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(size) * 16; ++i) {
      memory_->set_byte(linear(heap, 0) + i, static_cast<std::uint8_t>((i * 13 + heap) & 0xFF));
    }
  }
}

FarPtr DosMachine::handle_table() const {
  return memory_->far_ptr(linear(psp_, kPspHandlePointer));
}

std::uint16_t DosMachine::handle_count() const {
  return memory_->word(linear(psp_, kPspHandleCount));
}

void DosMachine::after_child() {
  // The fault is cleared whether or not the claim succeeds, so it affects one child only.
  if (faults_.resident_mcb) {
    // A child that stayed resident: its block sits where the caller wants its memory back.
    constexpr std::uint16_t kResidentOwner = 0x9000;
    (void)arena_.claim_at(*faults_.resident_mcb, faults_.resident_paragraphs, kResidentOwner);
    faults_.resident_mcb.reset();
  }
}

DosMachine& machine() {
  // The environment is read at this moment; later changes to the variables don't affect the
  // machine already built.
  if (!instance()) instance() = std::make_unique<DosMachine>(MachineSettings::from_environment());
  return *instance();
}

void reset_machine(const MachineSettings& settings) {
  // The new machine is complete before the assignment destroys the old one. References obtained
  // earlier from machine() dangle afterwards.
  instance() = std::make_unique<DosMachine>(settings);
}

void terminate_process(int status) {
  host()._exit(status);
  std::abort();   // only a broken host table returns from _exit
}

}  // namespace vx::dos
