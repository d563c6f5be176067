#include "checker/runner/exec_with_swap.h"

#include <array>
#include <cctype>
#include <cstring>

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
    return 0x0502;
  }
  // The chain is walked again; it must still hold every block that was counted.
  SwapPlan again;
  if (!plan_swap(mode, again)) return 0x0501;
  if (again.further.size() < plan.further.size()) return 0x0501;
  std::uint32_t descriptor = linear(psp, kResidentDescriptor);
  for (std::size_t i = 0; i < plan.further.size(); ++i) {
    const dos::McbInfo& b = plan.further[i];
    SwapBlockDescriptor d{b.mcb, b.size, 0, static_cast<std::uint16_t>(b.size + 1),
                          static_cast<std::uint16_t>(plan.further.size() - 1 - i)};
    m.memory().write(descriptor, d.bytes());
    if (!medium.put(descriptor, 16) || !medium.put(linear(b.mcb, 0), (b.size + 1u) * 16)) {
      return 0x0502;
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

}  // namespace

std::uint16_t exec_with_swap(std::uint16_t mode, bool swap, std::string_view program,
                             std::string_view tail, const std::vector<std::uint8_t>* environment,
                             const Redirections& redirections) {
  dos::DosMachine& m = dos::machine();
  dos::RealMemory& mem = m.memory();
  const std::uint16_t psp = m.psp();
  SwapMedium& medium = recorded_medium();
  const SwapPlan plan = recorded_plan();
  if (swap && medium.kind == 0) return 0x0500;
  if (tail.size() > 126 || program.size() > 81) {
    if (swap) medium.release();
    return 0x0300 | static_cast<std::uint8_t>(DosError::bad_environment);
  }

  // The resident area's old contents, kept in the caller's data.
  std::vector<std::uint8_t> resident(kResidentSaveBytes);
  mem.read(linear(psp, kResidentSaveOffset), resident);
  const std::uint16_t environment_segment = mem.word(linear(psp, dos::kPspEnvironment));

  if (swap) {
    // The stream's descriptors pass through the resident area; a failure puts it back.
    std::uint16_t r = swap_out(medium, plan, mode);
    if (r == 0 && !medium.finish_writing()) r = 0x0502;
    if (r != 0) {
      mem.write(linear(psp, kResidentSaveOffset), resident);
      medium.release();
      return r;
    }
  }

  SavedHandles handles = save_handles(psp);
  prepare_child_handles(psp, handles);
  Redirected redirected;
  if (std::uint8_t e = redirect(redirections, redirected)) {
    restore_handles(psp, handles);
    mem.write(linear(psp, kResidentSaveOffset), resident);
    if (swap) medium.release();
    return static_cast<std::uint16_t>(0x0600 | e);
  }

  // The execution parameter block, the tail, the two FCBs and the program's path.
  std::uint16_t env_paragraphs = environment ? static_cast<std::uint16_t>(environment->size() / 16) : 0;
  std::uint16_t child_env = 0;
  if (environment) {
    child_env = static_cast<std::uint16_t>(psp + kResidentParagraphs);
    if (!swap) {
      std::uint16_t largest = 0;
      if (m.arena().allocate(env_paragraphs, psp, child_env, largest) != DosError::ok) {
        undo_redirections(redirected);
        restore_handles(psp, handles);
        mem.write(linear(psp, kResidentSaveOffset), resident);
        return 0x0400;
      }
    }
    mem.write(linear(child_env, 0), *environment);
  }
  mem.set_byte(linear(psp, kResidentTail), static_cast<std::uint8_t>(tail.size()));
  for (std::size_t i = 0; i < tail.size(); ++i) {
    mem.set_byte(linear(psp, static_cast<std::uint16_t>(kResidentTail + 1 + i)), static_cast<std::uint8_t>(tail[i]));
  }
  mem.set_byte(linear(psp, static_cast<std::uint16_t>(kResidentTail + 1 + tail.size())), '\r');
  std::string_view rest = tail;
  parse_fcb(rest, linear(psp, 0x5C), 16);
  parse_fcb(rest, linear(psp, 0x6C), 20);
  std::uint32_t epb = linear(psp, kResidentEpb);
  mem.set_word(epb + dos::kEpbEnvironment, child_env);
  mem.set_far_ptr(epb + dos::kEpbTail, FarPtr{kResidentTail, psp});
  mem.set_far_ptr(epb + dos::kEpbFcb1, FarPtr{0x5C, psp});
  mem.set_far_ptr(epb + dos::kEpbFcb2, FarPtr{0x6C, psp});
  mem.fill(linear(psp, kResidentProgram), 82, 0);
  for (std::size_t i = 0; i < program.size(); ++i) {
    mem.set_byte(linear(psp, static_cast<std::uint16_t>(kResidentProgram + i)), static_cast<std::uint8_t>(program[i]));
  }
  // The swap state and the code: the medium and its handle, a return at the divide-error
  // handler's place.
  mem.fill(linear(psp, kResidentState), kResidentDescriptor - kResidentState, 0);
  mem.set_byte(linear(psp, kResidentState), static_cast<std::uint8_t>(medium.kind));
  mem.set_word(linear(psp, kResidentState + 1),
               medium.kind == MEDIUM_EMS ? medium.ems_handle : medium.kind == MEDIUM_XMS ? medium.xms_handle : medium.file_handle);
  for (std::size_t i = 0; i < medium.file_name.size() && i < 80; ++i) {
    mem.set_byte(linear(psp, static_cast<std::uint16_t>(kResidentState + 11 + i)),
                 static_cast<std::uint8_t>(medium.file_name[i]));
  }
  mem.fill(linear(psp, kResidentCode), kResidentCodeBytes + kResidentRestoreBytes, 0x90);
  mem.set_byte(linear(psp, kDivideHandler), 0xCF);   // IRET
  const FarPtr divide = dos::get_vector(mem, dos::kVectorDivideError);
  dos::set_vector(mem, dos::kVectorDivideError, FarPtr{kDivideHandler, psp});

  // In the resident part: give up the memory, run the child, take the caller's block back.
  if (swap) {
    std::uint16_t largest = 0;
    (void)m.arena().resize(psp, static_cast<std::uint16_t>(kResidentParagraphs + env_paragraphs), largest);
    for (const dos::McbInfo& b : plan.further) {
      (void)m.arena().free(b.data());
      if (b.data() == environment_segment) mem.set_word(linear(psp, dos::kPspEnvironment), 0);
    }
  }
  DosError refused = dos::dos_exec(program, FarPtr{kResidentEpb, psp});
  undo_redirections(redirected);
  if (swap) {
    std::uint16_t largest = 0;
    if (m.arena().resize(psp, plan.own.size, largest) != DosError::ok) dos::terminate_process(255);
    swap_in(medium, plan, environment_segment);
    medium.release();
  } else if (environment) {
    (void)m.arena().free(child_env);
  }

  // Back in the caller: handles, vector and resident area as they were.
  restore_handles(psp, handles);
  dos::set_vector(mem, dos::kVectorDivideError, divide);
  mem.write(linear(psp, kResidentSaveOffset), resident);
  if (refused != DosError::ok) return static_cast<std::uint16_t>(0x0300 | static_cast<std::uint8_t>(refused));
  return m.return_code();
}

}  // namespace vx::runner
