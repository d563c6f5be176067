#include "checker/runner/exec_with_swap.h"

#include <array>
#include <cctype>
#include <cstring>
#include <optional>

#include "checker/runner/run_result.h"
#include "checker/runner/swap_layout.h"
#include "checker/runner/swap_medium.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_handles.h"
#include "platform/dos/dos_machine.h"
#include "platform/dos/interrupt_vectors.h"
#include "platform/dos/program_exec.h"

namespace vx::runner {

namespace {

using dos::FarPtr;
using dos::linear;

// The caller's handle state as the PSP records it.
struct SavedHandles {
  std::array<std::uint8_t, dos::kHandleTableSize> psp_table{};
  std::vector<std::uint8_t> table;   // the table the pointer names (may lie elsewhere)
  std::uint16_t count = 0;
  FarPtr pointer;
};

SavedHandles save_handles(std::uint16_t psp) {
  dos::RealMemory& mem = dos::machine().memory();
  SavedHandles s;
  s.count = mem.word(linear(psp, dos::kPspHandleCount));
  s.pointer = mem.far_ptr(linear(psp, dos::kPspHandlePointer));
  s.table.resize(s.count);
  mem.read(linear(s.pointer.segment, s.pointer.offset), s.table);
  mem.read(linear(psp, dos::kPspHandleTable), s.psp_table);
  return s;
}

void restore_handles(std::uint16_t psp, const SavedHandles& s) {
  dos::RealMemory& mem = dos::machine().memory();
  mem.write(linear(psp, dos::kPspHandleTable), s.psp_table);
  mem.write(linear(s.pointer.segment, s.pointer.offset), s.table);
  mem.set_word(linear(psp, dos::kPspHandleCount), s.count);
  mem.set_far_ptr(linear(psp, dos::kPspHandlePointer), s.pointer);
}

// The child's table: 20 entries in the PSP with only the five standard handles open, so that
// the caller's own files (database, log) are out of its reach.
void prepare_child_handles(std::uint16_t psp, const SavedHandles& s) {
  dos::RealMemory& mem = dos::machine().memory();
  for (int h = 0; h < dos::kHandleTableSize; ++h) {
    std::uint8_t entry = h < 5 && h < static_cast<int>(s.table.size()) ? s.table[h] : 0xFF;
    mem.set_byte(linear(psp, static_cast<std::uint16_t>(dos::kPspHandleTable + h)), entry);
  }
  mem.set_word(linear(psp, dos::kPspHandleCount), dos::kHandleTableSize);
  mem.set_far_ptr(linear(psp, dos::kPspHandlePointer), FarPtr{dos::kPspHandleTable, psp});
}

// One file control block parsed from the tail as DOS's parse-filename does it: drive, the
// 8.3 name padded with blanks, "*" filled with "?".
void parse_fcb(std::string_view& text, std::uint32_t at, std::size_t size) {
  dos::RealMemory& mem = dos::machine().memory();
  mem.fill(at, size, 0);
  mem.fill(at + 1, 11, ' ');
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i + 1 < text.size() && text[i + 1] == ':' && std::isalpha(static_cast<unsigned char>(text[i]))) {
    mem.set_byte(at, static_cast<std::uint8_t>(std::toupper(static_cast<unsigned char>(text[i])) - 'A' + 1));
    i += 2;
  }
  auto field = [&](std::uint32_t offset, std::size_t width) {
    std::size_t n = 0;
    while (i < text.size() && !std::strchr(" \t.;,=+/\"[]|<>:", text[i])) {
      char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
      if (c == '*') {
        while (n < width) mem.set_byte(at + offset + static_cast<std::uint32_t>(n++), '?');
      } else if (n < width) {
        mem.set_byte(at + offset + static_cast<std::uint32_t>(n++), static_cast<std::uint8_t>(c));
      }
      ++i;
    }
  };
  field(1, 8);
  if (i < text.size() && text[i] == '.') {
    ++i;
    field(9, 3);
  }
  text.remove_prefix(i);
}

// Opens the redirection files and forces them onto handles 0, 1 and 2, keeping duplicates of
// what those handles named. 0 on success, else the DOS error code (and everything undone).
struct Redirected {
  std::array<int, 3> saved{-1, -1, -1};   // duplicate handle of the caller's standard handle
};

void undo_redirections(Redirected& r) {
  for (int h = 0; h < 3; ++h) {
    if (r.saved[h] < 0) continue;
    (void)dos::dos_force_dup(static_cast<std::uint16_t>(r.saved[h]), static_cast<std::uint16_t>(h));
    (void)dos::dos_close(static_cast<std::uint16_t>(r.saved[h]));
    r.saved[h] = -1;
  }
}

std::uint8_t redirect(const Redirections& redirections, Redirected& r) {
  const std::optional<std::string>* names[3] = {&redirections.input, &redirections.output,
                                                &redirections.error};
  for (int h = 0; h < 3; ++h) {
    if (!names[h]->has_value()) continue;
    std::string name = **names[h];
    bool append = !name.empty() && name[0] == '>';
    if (append) name.erase(0, 1);
    std::uint16_t file = 0;
    DosError e;
    if (h == 0) {
      e = dos::dos_open(name, dos::OpenAccess::read, file);
    } else if (append) {
      e = dos::dos_open(name, dos::OpenAccess::read_write, file);
      if (e != DosError::ok) e = dos::dos_create(name, 0, file);
      std::uint32_t position = 0;
      if (e == DosError::ok) e = dos::dos_seek(file, 0, dos::SeekFrom::end, position);
      if (e != DosError::ok && e != DosError::file_not_found) (void)dos::dos_close(file);
    } else {
      e = dos::dos_create(name, 0, file);
    }
    std::uint16_t saved = 0;
    if (e == DosError::ok) {
      e = dos::dos_dup(static_cast<std::uint16_t>(h), saved);
      if (e == DosError::ok) {
        r.saved[h] = saved;
        e = dos::dos_force_dup(file, static_cast<std::uint16_t>(h));
      }
      (void)dos::dos_close(file);
    }
    if (e != DosError::ok) {
      undo_redirections(r);
      return static_cast<std::uint8_t>(e);
    }
  }
  return 0;
}

// The swap stream out: the caller's block from paragraph 88, then each further block with
// its descriptor. 0 or the result code.
std::uint16_t swap_out(SwapMedium& medium, const SwapPlan& plan, std::uint16_t mode) {
  dos::DosMachine& m = dos::machine();
  std::uint16_t psp = m.psp();
  std::uint32_t own_bytes = static_cast<std::uint32_t>(plan.own.size - kResidentParagraphs) * 16;
  if (!medium.put(linear(static_cast<std::uint16_t>(psp + kResidentParagraphs), 0), own_bytes)) {
    return RUN_SWAP_WRITE_FAILED;
  }
  // The chain is walked again; it must still hold every block that was counted.
  SwapPlan again;
  if (!plan_swap(mode, again)) return RUN_CHAIN_CHANGED;
  if (again.further.size() < plan.further.size()) return RUN_CHAIN_CHANGED;
  std::uint32_t descriptor = linear(psp, kResidentDescriptor);
  for (std::size_t i = 0; i < plan.further.size(); ++i) {
    const dos::McbInfo& b = plan.further[i];
    SwapBlockDescriptor d{b.mcb, b.size, 0, static_cast<std::uint16_t>(b.size + 1),
                          static_cast<std::uint16_t>(plan.further.size() - 1 - i)};
    m.memory().write(descriptor, d.bytes());
    if (!medium.put(descriptor, 16) || !medium.put(linear(b.mcb, 0), (b.size + 1u) * 16)) {
      return RUN_SWAP_WRITE_FAILED;
    }
  }
  return 0;
}

[[noreturn]] void restore_failed(int kind) {
  dos::terminate_process(kind == MEDIUM_XMS ? 0 : 255);
}

// The swap stream back in, each further block taken again at its recorded place.
void swap_in(SwapMedium& medium, const SwapPlan& plan, std::uint16_t environment) {
  dos::DosMachine& m = dos::machine();
  std::uint16_t psp = m.psp();
  if (!medium.start_reading()) restore_failed(medium.kind);
  std::uint32_t own_bytes = static_cast<std::uint32_t>(plan.own.size - kResidentParagraphs) * 16;
  if (!medium.get(linear(static_cast<std::uint16_t>(psp + kResidentParagraphs), 0), own_bytes)) {
    restore_failed(medium.kind);
  }
  std::uint32_t descriptor = linear(psp, kResidentDescriptor);
  for (std::size_t i = 0; i < plan.further.size(); ++i) {
    if (!medium.get(descriptor, 16)) restore_failed(medium.kind);
    std::array<std::uint8_t, 16> raw{};
    m.memory().read(descriptor, raw);
    SwapBlockDescriptor d = SwapBlockDescriptor::from_bytes(raw);
    if (m.arena().claim_at(d.control_block, d.size, psp) != DosError::ok) restore_failed(medium.kind);
    // The chain around the block may differ from the one saved (a block that a child left
    // higher up): the signature that the claim gave stays, the rest comes from the stream.
    std::uint8_t signature = m.memory().byte(linear(d.control_block, 0));
    if (!medium.get(linear(d.control_block, d.start), d.length * 16u)) restore_failed(medium.kind);
    m.memory().set_byte(linear(d.control_block, 0), signature);
    if (static_cast<std::uint16_t>(d.control_block + 1) == environment) {
      m.memory().set_word(linear(psp, dos::kPspEnvironment), environment);
    }
  }
}

// Puts the caller back as it was before the swap cycle, whichever way the cycle ends: what
// the cycle has changed so far, in this order: the standard handles it redirected, the handle
// table, the divide-error vector, the resident area's old contents; then it releases the swap
// medium if that is still held. now() does it at once, the destructor whatever is left.
class CallerRestore {
 public:
  CallerRestore(std::uint16_t psp, SwapMedium* medium) : psp_(psp), medium_(medium) {}
  ~CallerRestore() { now(); }
  CallerRestore(const CallerRestore&) = delete;
  CallerRestore& operator=(const CallerRestore&) = delete;

  // Keeps the resident area's contents, which the resident part and the stream's
  // descriptors overwrite.
  void save_resident() {
    resident_.resize(kResidentSaveBytes);
    dos::machine().memory().read(linear(psp_, kResidentSaveOffset), resident_);
  }
  // Keeps the handle table and gives the child its own.
  void hand_over_handles() {
    handles_ = save_handles(psp_);
    prepare_child_handles(psp_, *handles_);
  }
  Redirected& redirected() { return redirected_; }
  // Points the divide-error interrupt at the resident handler.
  void point_divide_error_here() {
    dos::RealMemory& mem = dos::machine().memory();
    divide_ = dos::get_vector(mem, dos::kVectorDivideError);
    dos::set_vector(mem, dos::kVectorDivideError, FarPtr{kDivideHandler, psp_});
  }
  void undo_redirections() { runner::undo_redirections(redirected_); }
  void release_medium() {
    if (medium_ != nullptr) medium_->release();
    medium_ = nullptr;
  }
  void now() {
    dos::RealMemory& mem = dos::machine().memory();
    undo_redirections();
    if (handles_) restore_handles(psp_, *handles_);
    handles_.reset();
    if (divide_) dos::set_vector(mem, dos::kVectorDivideError, *divide_);
    divide_.reset();
    if (!resident_.empty()) mem.write(linear(psp_, kResidentSaveOffset), resident_);
    resident_.clear();
    release_medium();
  }

 private:
  std::uint16_t psp_;
  SwapMedium* medium_;   // null when nothing is swapped, or once released
  std::vector<std::uint8_t> resident_;
  std::optional<SavedHandles> handles_;
  Redirected redirected_;
  std::optional<FarPtr> divide_;
};

// The child's environment block: for a swapped caller right after the resident part (kept
// with it), else in a block of its own. Its segment (0: none, the child inherits), or nothing
// when there is no memory for it.
std::optional<std::uint16_t> place_environment(bool swap,
                                               const std::vector<std::uint8_t>* environment) {
  if (!environment) return std::uint16_t{0};
  dos::DosMachine& m = dos::machine();
  std::uint16_t segment = static_cast<std::uint16_t>(m.psp() + kResidentParagraphs);
  if (!swap) {
    std::uint16_t largest = 0;
    const auto paragraphs = static_cast<std::uint16_t>(environment->size() / 16);
    if (m.arena().allocate(paragraphs, m.psp(), segment, largest) != DosError::ok) {
      return std::nullopt;
    }
  }
  m.memory().write(linear(segment, 0), *environment);
  return segment;
}

// The execution parameter block, the command tail, the two file control blocks parsed from it
// and the program's path, in the resident area.
void write_exec_request(std::string_view program, std::string_view tail,
                        std::uint16_t environment) {
  dos::RealMemory& mem = dos::machine().memory();
  const std::uint16_t psp = dos::machine().psp();
  mem.set_byte(linear(psp, kResidentTail), static_cast<std::uint8_t>(tail.size()));
  for (std::size_t i = 0; i < tail.size(); ++i) {
    mem.set_byte(linear(psp, static_cast<std::uint16_t>(kResidentTail + 1 + i)), static_cast<std::uint8_t>(tail[i]));
  }
  mem.set_byte(linear(psp, static_cast<std::uint16_t>(kResidentTail + 1 + tail.size())), '\r');
  std::string_view rest = tail;
  parse_fcb(rest, linear(psp, kResidentFcb1), kResidentFcb1Bytes);
  parse_fcb(rest, linear(psp, kResidentFcb2), kResidentFcb2Bytes);
  std::uint32_t epb = linear(psp, kResidentEpb);
  mem.set_word(epb + dos::kEpbEnvironment, environment);
  mem.set_far_ptr(epb + dos::kEpbTail, FarPtr{kResidentTail, psp});
  mem.set_far_ptr(epb + dos::kEpbFcb1, FarPtr{kResidentFcb1, psp});
  mem.set_far_ptr(epb + dos::kEpbFcb2, FarPtr{kResidentFcb2, psp});
  mem.fill(linear(psp, kResidentProgram), kResidentProgramBytes, 0);
  for (std::size_t i = 0; i < program.size(); ++i) {
    mem.set_byte(linear(psp, static_cast<std::uint16_t>(kResidentProgram + i)), static_cast<std::uint8_t>(program[i]));
  }
}

// The swap state and the code: the medium and its handle, the swap file's name, and a return
// at the divide-error handler's place.
void write_resident_part(const SwapMedium& medium) {
  dos::RealMemory& mem = dos::machine().memory();
  const std::uint16_t psp = dos::machine().psp();
  constexpr std::uint8_t kNop = 0x90, kIret = 0xCF;
  mem.fill(linear(psp, kResidentState), kResidentDescriptor - kResidentState, 0);
  mem.set_byte(linear(psp, kResidentState + kStateMedium), static_cast<std::uint8_t>(medium.kind));
  mem.set_word(linear(psp, kResidentState + kStateHandle),
               medium.kind == MEDIUM_EMS ? medium.ems_handle : medium.kind == MEDIUM_XMS ? medium.xms_handle : medium.file_handle);
  for (std::size_t i = 0; i < medium.file_name.size() && i < kStateFileNameMax; ++i) {
    mem.set_byte(linear(psp, static_cast<std::uint16_t>(kResidentState + kStateFileName + i)),
                 static_cast<std::uint8_t>(medium.file_name[i]));
  }
  mem.fill(linear(psp, kResidentCode), kResidentCodeBytes + kResidentRestoreBytes, kNop);
  mem.set_byte(linear(psp, kDivideHandler), kIret);
}

// In the resident part: the caller's memory given up but for the resident paragraphs (and the
// environment kept with them), the child run, the caller's block taken back and the stream
// read in. DOS's answer to the load and execute.
DosError run_swapped_out(std::string_view program, const SwapPlan& plan, SwapMedium& medium,
                         std::uint16_t env_paragraphs, std::uint16_t environment_segment,
                         CallerRestore& restore) {
  dos::DosMachine& m = dos::machine();
  const std::uint16_t psp = m.psp();
  std::uint16_t largest = 0;
  const auto resident = static_cast<std::uint16_t>(kResidentParagraphs + env_paragraphs);
  (void)m.arena().resize(psp, resident, largest);
  for (const dos::McbInfo& b : plan.further) {
    (void)m.arena().free(b.data());
    if (b.data() == environment_segment) m.memory().set_word(linear(psp, dos::kPspEnvironment), 0);
  }
  const DosError refused = dos::dos_exec(program, FarPtr{kResidentEpb, psp});
  restore.undo_redirections();
  if (m.arena().resize(psp, plan.own.size, largest) != DosError::ok) dos::terminate_process(255);
  swap_in(medium, plan, environment_segment);
  restore.release_medium();
  return refused;
}

}  // namespace

std::uint16_t exec_with_swap(std::uint16_t mode, bool swap, std::string_view program,
                             std::string_view tail, const std::vector<std::uint8_t>* environment,
                             const Redirections& redirections) {
  dos::DosMachine& m = dos::machine();
  const std::uint16_t psp = m.psp();
  SwapMedium& medium = recorded_medium();
  const SwapPlan plan = recorded_plan();
  if (swap && medium.kind == 0) return RUN_NO_MEDIUM;
  CallerRestore restore(psp, swap ? &medium : nullptr);
  if (tail.size() > kResidentTailMax || program.size() > kResidentProgramMax) {
    return RUN_REFUSED | static_cast<std::uint8_t>(DosError::bad_environment);
  }
  restore.save_resident();
  const std::uint16_t environment_segment = m.memory().word(linear(psp, dos::kPspEnvironment));

  if (swap) {
    // The stream's descriptors pass through the resident area; a failure puts it back.
    std::uint16_t r = swap_out(medium, plan, mode);
    if (r == 0 && !medium.finish_writing()) r = RUN_SWAP_WRITE_FAILED;
    if (r != 0) return r;
  }
  restore.hand_over_handles();
  if (std::uint8_t e = redirect(redirections, restore.redirected())) {
    return static_cast<std::uint16_t>(RUN_BAD_REDIRECTION | e);
  }
  const std::optional<std::uint16_t> child_env = place_environment(swap, environment);
  if (!child_env) return RUN_NO_ENVIRONMENT;
  write_exec_request(program, tail, *child_env);
  write_resident_part(medium);
  restore.point_divide_error_here();

  DosError refused;
  if (swap) {
    const auto env_paragraphs =
        static_cast<std::uint16_t>(environment ? environment->size() / 16 : 0);
    refused = run_swapped_out(program, plan, medium, env_paragraphs, environment_segment, restore);
  } else {
    refused = dos::dos_exec(program, FarPtr{kResidentEpb, psp});
    restore.undo_redirections();
    if (environment) (void)m.arena().free(*child_env);
  }
  // Back in the caller: handles, vector and resident area as they were.
  restore.now();
  if (refused != DosError::ok) {
    return static_cast<std::uint16_t>(RUN_REFUSED | static_cast<std::uint8_t>(refused));
  }
  return m.return_code();
}

}  // namespace vx::runner
